#include "engine/anim/AnimationClip.h"

#include "engine/anim/JsonRead.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace sw {

using namespace animjson;

namespace {

// "Type.field": a float, vector or colour field of a registered component type.
void ParseFieldTrack(const Json& j, const std::string& path, const std::string& property, AnimationTrack& track) {
    const size_t dot = property.find('.');
    track.property = TrackProperty::Field;
    track.component = property.substr(0, dot);
    track.field = property.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::Instance().Find(track.component);
    if (!type || type->isAsset) Fail(Key(path, "property"), "a component type before the \".\"", j["property"]);
    const FieldInfo* field = type->FindField(track.field);
    if (!field || field->Channels() == 0)
        Fail(Key(path, "property"), "a float, vector or colour field of " + track.component, j["property"]);
    // Channels by x y z w or r g b a; a float field takes "curve" too.
    static constexpr const char* kChannels[2][4] = {{"x", "y", "z", "w"}, {"r", "g", "b", "a"}};
    for (int c = 0; c < 4; ++c)
        for (const char* name : {kChannels[0][c], kChannels[1][c], c == 0 ? "curve" : nullptr}) {
            const Json* curve = name ? Optional(j, name) : nullptr;
            if (!curve) continue;
            if (c >= field->Channels())
                Fail(Key(path, name), "a channel of " + property + " (" + std::to_string(field->Channels()) + " of them)", *curve);
            if (track.axisMask & (1u << c)) Fail(Key(path, name), "one curve per channel", *curve);
            track.curves[size_t(c)] = AnimationCurve::FromJson(*curve, Key(path, name));
            track.axisMask |= static_cast<uint8_t>(1u << c);
        }
    if (track.axisMask == 0) Fail(path, "a curve for at least one channel of " + property);
}

AnimationTrack ParseTrack(const Json& j, const std::string& path) {
    ExpectObject(j, path);
    AnimationTrack track;
    if (const Json* p = Optional(j, "path")) track.path = String(*p, Key(path, "path"));
    const Json& property = Member(j, "property", path);
    if (property.is_string() && property.get_ref<const std::string&>().find('.') != std::string::npos) {
        ParseFieldTrack(j, path, property.get<std::string>(), track);
        return track;
    }
    track.property = static_cast<TrackProperty>(OneOf(property, Key(path, "property"),
                                                      {"position", "rotation", "scale", "active", "Type.field"}));
    if (track.property == TrackProperty::Field) Fail(Key(path, "property"), "a component type and field, \"Image.color\"", property);

    if (track.property == TrackProperty::Active) {
        track.curves[0] = AnimationCurve::FromJson(Member(j, "curve", path), Key(path, "curve"));
        if (track.curves[0].Empty()) Fail(Key(path, "curve.keys"), "at least one key");
        track.axisMask = 1;
        return track;
    }
    static constexpr const char* kAxes[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        if (const Json* c = Optional(j, kAxes[axis])) {
            track.curves[axis] = AnimationCurve::FromJson(*c, Key(path, kAxes[axis]));
            track.axisMask |= static_cast<uint8_t>(1u << axis);
        }
    }
    if (track.axisMask == 0) Fail(path, "at least one of the curves x, y, z");
    return track;
}

AnimationEvent ParseEvent(const Json& j, const std::string& path) {
    ExpectObject(j, path);
    AnimationEvent e;
    e.time = Number(Member(j, "time", path), Key(path, "time"));
    if (e.time < 0.0f) Fail(Key(path, "time"), "a time of 0 or more", j["time"]);
    e.functionName = String(Member(j, "functionName", path), Key(path, "functionName"));
    if (e.functionName.empty()) Fail(Key(path, "functionName"), "a non-empty name", j["functionName"]);
    int given = 0;
    if (const Json* s = Optional(j, "stringParameter")) {
        e.stringParameter = String(*s, Key(path, "stringParameter"));
        e.parameter = AnimationEvent::Parameter::String;
        ++given;
    }
    if (const Json* f = Optional(j, "floatParameter")) {
        e.floatParameter = Number(*f, Key(path, "floatParameter"));
        e.parameter = AnimationEvent::Parameter::Float;
        ++given;
    }
    if (const Json* i = Optional(j, "intParameter")) {
        e.intParameter = Integer(*i, Key(path, "intParameter"));
        e.parameter = AnimationEvent::Parameter::Int;
        ++given;
    }
    if (given > 1) Fail(path, "at most one of stringParameter, floatParameter, intParameter");
    return e;
}

}  // namespace

AnimationClip AnimationClip::FromJson(const Json& j, std::string_view origin) {
    try {
        return FromJsonAt(j, "");
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(WithOrigin(origin, e.what()));
    }
}

AnimationClip AnimationClip::FromJsonAt(const Json& j, const std::string& path) {
    ExpectObject(j, path);
    AnimationClip clip;
    if (const Json* n = Optional(j, "name")) clip.name = String(*n, Key(path, "name"));
    clip.loop = BooleanOr(j, "loop", false, path);

    float lastTime = 0.0f;
    if (const Json* tracks = Optional(j, "tracks")) {
        const std::string tp = Key(path, "tracks");
        ExpectArray(*tracks, tp);
        for (size_t i = 0; i < tracks->size(); ++i) {
            clip.tracks.push_back(ParseTrack((*tracks)[i], Index(tp, i)));
            for (const AnimationCurve& c : clip.tracks.back().curves) lastTime = std::max(lastTime, c.EndTime());
        }
    }
    if (const Json* events = Optional(j, "events")) {
        const std::string ep = Key(path, "events");
        ExpectArray(*events, ep);
        for (size_t i = 0; i < events->size(); ++i) {
            clip.events.push_back(ParseEvent((*events)[i], Index(ep, i)));
            lastTime = std::max(lastTime, clip.events.back().time);
        }
    }
    if (const Json* len = Optional(j, "length")) {
        clip.length = Number(*len, Key(path, "length"));
        if (clip.length < 0.0f) Fail(Key(path, "length"), "a length of 0 or more", *len);
        for (size_t i = 0; i < clip.events.size(); ++i) {
            if (clip.events[i].time > clip.length)
                Fail(Key(Index(Key(path, "events"), i), "time"),
                     "an event time within the clip's length " + std::to_string(clip.length),
                     (*Optional(j, "events"))[i]["time"]);
        }
    } else {
        clip.length = lastTime;
    }
    clip.SortEvents();
    return clip;
}

void AnimationClip::SortEvents() {
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

}  // namespace sw
