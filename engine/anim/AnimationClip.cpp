/*
 * Reads animation tracks and events from JSON and completes the clip that holds them. A track
 * needs a reader of its own because its property decides which other keys are legal, while events
 * and clips go through schemas with a closing step for rules that span several fields. The clip's
 * closing step relies on its tracks and events being filled in by then: it derives a missing
 * length from them, checks event times against it and sorts the events. Problems are reported
 * through the ReadContext, with scoped paths naming the JSON element at fault.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace sw {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Channel names of a track's property: index c of each list is channel c.
struct ChannelNames {
    // The outer index is also the index into the track's curves and the bit number in its
    // axisMask. A channel may go by several names.
    std::vector<std::vector<const char*>> byChannel;
    std::string list;  // for messages
};

// fieldChannels matters for Field tracks alone and must not exceed 4, the number of name rows here
// and of curves in a track. With 2 channels the keys are x or r for channel 0 and y or g for
// channel 1, and the list reads "x or r, y or g".
ChannelNames ChannelsOf(TrackProperty property, int fieldChannels) {
    switch (property) {
        case TrackProperty::Active: return {{{"curve"}}, "curve"};
        case TrackProperty::Field: {
            ChannelNames n;
            static constexpr const char* kNames[4][2] = {{"x", "r"}, {"y", "g"}, {"z", "b"}, {"w", "a"}};
            for (int c = 0; c < fieldChannels; ++c) {
                n.byChannel.push_back({kNames[c][0], kNames[c][1]});
                n.list += std::string(n.list.empty() ? "" : ", ") + kNames[c][0] + " or " + kNames[c][1];
            }
            // A single value may also be written as "curve". The list is replaced so that messages
            // offer all three names.
            if (fieldChannels == 1) {
                n.byChannel[0].push_back("curve");
                n.list = "x, r or curve";
            }
            return n;
        }
        default: return {{{"x"}, {"y"}, {"z"}}, "x, y, z"};
    }
}

}  // namespace

// Resolves the property before looking at any curve, wherever it stands in the object, since the
// channel names depend on it.
void FieldTraits<AnimationTrack>::Read(const nlohmann::json& j, AnimationTrack& v, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected a track object, found " + JsonKind(j));
    // Starts from an empty track: bits left in axisMask would make the duplicate check below
    // refuse the first curve of a channel.
    v = AnimationTrack{};
    if (auto p = j.find("path"); p != j.end()) {
        ScopedPath s(ctx, "path");
        FieldTraits<std::string>::Read(*p, v.path, ctx);
    }
    auto prop = j.find("property");
    if (prop == j.end()) return ctx.Error("expected a \"property\", found nothing");
    int fieldChannels = 0;
    {
        ScopedPath s(ctx, "property");
        // A value that is not a string becomes an empty name, because get would throw on it. The
        // type check below then reports it.
        const std::string name = prop->is_string() ? prop->get<std::string>() : std::string();
        const size_t dot = name.find('.');
        if (!prop->is_string()) {
            return ctx.Error("expected position, rotation, scale, active or a component field \"Type.field\", found " +
                             JsonKind(*prop));
        } else if (dot != std::string::npos) {
            // The first dot splits the name: "Image.color" gives component "Image" and field
            // "color", and any later dot stays in the field part.
            v.property = TrackProperty::Field;
            v.component = name.substr(0, dot);
            v.field = name.substr(dot + 1);
            const TypeInfo* type = TypeRegistry::Instance().Find(v.component);
            if (!type || type->isAsset) return ctx.Error("expected a component type before the \".\", found " + Quoted(name));
            const FieldInfo* field = type->FindField(v.field);
            // A field with zero channels has no numbers a curve could drive.
            if (!field || field->Channels() == 0)
                return ctx.Error("expected a float, vector or colour field of " + v.component + ", found " + Quoted(name));
            fieldChannels = field->Channels();
        } else if (name == "position" || name == "rotation" || name == "scale" || name == "active") {
            v.property = name == "position"   ? TrackProperty::Position
                         : name == "rotation" ? TrackProperty::Rotation
                         : name == "scale"    ? TrackProperty::Scale
                                              : TrackProperty::Active;
        } else {
            return ctx.Error("expected position, rotation, scale, active or a component field \"Type.field\", found " +
                             Quoted(name));
        }
    }
    const ChannelNames channels = ChannelsOf(v.property, fieldChannels);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // Keys starting with "$" are passed over instead of being reported as unknown fields.
        if (key == "path" || key == "property" || key.starts_with("$")) continue;
        ScopedPath s(ctx, key);
        int channel = -1;
        for (size_t c = 0; c < channels.byChannel.size(); ++c)
            for (const char* n : channels.byChannel[c])
                if (key == n) channel = int(c);
        if (channel < 0)
            return ctx.Error("expected a curve of the track's property (" + channels.list + "), found unknown field " +
                             Quoted(key));
        // Catches two names for one channel: on a colour, "r" sets bit 0, so an "x" beside it is
        // refused. A lone "a" is channel 3 and leaves the mask at 8.
        if (v.axisMask & (1u << channel)) return ctx.Error("expected one curve per channel, found a second one");
        FieldTraits<AnimationCurve>::Read(*it, v.curves[size_t(channel)], ctx);
        v.axisMask |= static_cast<uint8_t>(1u << channel);
    }
    if (v.axisMask == 0) return ctx.Error("expected a curve (" + channels.list + "), found none");
    // An empty curve evaluates to 0, which counts as off for an active flag, so a track without
    // keys would switch its object off.
    if (v.property == TrackProperty::Active && v.curves[0].Empty()) {
        ScopedPath s(ctx, "curve"), k(ctx, "keys");
        ctx.Error("expected at least one key, found none");
    }
}

void AnimationEvent::Describe(Schema<AnimationEvent>& s) {
    s.Named("animation event")
        .Field("time", &AnimationEvent::time).Required().Min(0)
        .Field("functionName", &AnimationEvent::functionName).Required()
        .Field("stringParameter", &AnimationEvent::stringParameter)
        .Field("floatParameter", &AnimationEvent::floatParameter)
        .Field("intParameter", &AnimationEvent::intParameter)
        .AfterRead([](AnimationEvent& e, const nlohmann::json& j, ReadContext& ctx) {
            if (e.functionName.empty()) {
                ScopedPath p(ctx, "functionName");
                ctx.Error("expected the name of an operation, found an empty string");
            }
            int given = 0;
            // The kind follows from which key is present, not from its value, so "intParameter": 0
            // still counts as an Int parameter.
            for (auto [key, kind] : {std::pair{"stringParameter", Parameter::String}, std::pair{"floatParameter", Parameter::Float},
                                     std::pair{"intParameter", Parameter::Int}})
                if (j.contains(key)) e.parameter = kind, ++given;
            if (given > 1) ctx.Error("expected at most one of stringParameter, floatParameter, intParameter, found " + std::to_string(given));
        });
}

void AnimationClip::Describe(Schema<AnimationClip>& s) {
    s.Named("animation clip")
        .Field("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length).Min(0)
        .Field("loop", &AnimationClip::loop)
        .Field("tracks", &AnimationClip::tracks)
        .Field("events", &AnimationClip::events)
        .AfterRead([](AnimationClip& clip, const nlohmann::json& j, ReadContext& ctx) {
            // Without an authored length the clip lasts until its latest key or event: curves
            // ending at 0.8 and 1.2 with an event at 1.5 give 1.5. A clip with neither gets 0.
            if (!j.contains("length")) {
                clip.length = 0.0f;
                for (const AnimationTrack& t : clip.tracks)
                    for (const AnimationCurve& c : t.curves) clip.length = std::max(clip.length, c.EndTime());
                for (const AnimationEvent& e : clip.events) clip.length = std::max(clip.length, e.time);
            }
            // Runs before the sort so that the reported index matches the event's place in the
            // JSON. An event exactly at the clip's length is accepted.
            for (size_t i = 0; i < clip.events.size(); ++i)
                if (clip.events[i].time > clip.length) {
                    ScopedPath p(ctx, "events"), q(ctx, "[" + std::to_string(i) + "]"), r(ctx, "time");
                    ctx.Error("expected a time within the clip's length of " + NumberText(clip.length) + ", found " +
                              NumberText(clip.events[i].time));
                }
            clip.SortEvents();
        });
}

// The sort is stable, so events sharing a time keep their authored order: A at 1, B at 0.5, C at 1
// becomes B, A, C.
void AnimationClip::SortEvents() {
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

}  // namespace sw
