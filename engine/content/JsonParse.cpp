#include "engine/content/JsonParse.h"

#include <vector>

namespace sw {

using nlohmann::json;

namespace {

// Follows the parser through the document so that a failure can say where it happened.
class PathTracker {
public:
    bool Event(json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: frames_.push_back({false, {}, 0}); break;
            case json::parse_event_t::array_start: frames_.push_back({true, {}, 0}); break;
            case json::parse_event_t::key:
                if (!frames_.empty() && parsed.is_string()) frames_.back().key = parsed.get<std::string>();
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames_.empty()) frames_.pop_back();
                ValueDone();
                break;
            case json::parse_event_t::value: ValueDone(); break;
        }
        return true;
    }
    // The path of the value being read when parsing stopped, written as the content
    // errors write paths: objects[0].components[1].Speed.
    std::string Path() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.array) {
                out += "[" + std::to_string(f.done) + "]";
            } else if (!f.key.empty()) {
                if (!out.empty()) out += ".";
                out += f.key;
            }
        }
        return out;
    }

private:
    struct Frame {
        bool array;
        std::string key;
        size_t done;  // elements of an array read to the end
    };
    void ValueDone() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().done;
    }
    std::vector<Frame> frames_;
};

// The library's message without its "[json.exception...]" tag.
std::string Untagged(const json::exception& e) {
    std::string what = e.what();
    if (size_t close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    return what;
}

}  // namespace

std::optional<json> ParseContentJson(std::istream& in, std::string& problem) {
    PathTracker tracker;
    std::string found;
    try {
        return json::parse(in, [&](int, json::parse_event_t event, json& parsed) { return tracker.Event(event, parsed); });
    } catch (const json::out_of_range& e) {
        // The only range error of parsing: a number beyond the largest double. The
        // library quotes the number's text: "number overflow parsing '1e400'".
        const std::string what = Untagged(e);
        const size_t open = what.find('\''), close = what.rfind('\'');
        found = "expected a number a double can hold, found " +
                (open < close && close != std::string::npos ? what.substr(open + 1, close - open - 1) : what);
    } catch (const json::exception& e) {
        found = "expected valid JSON, found a " + Untagged(e);
    }
    const std::string path = tracker.Path();
    problem = path.empty() ? found : path + ": " + found;
    return std::nullopt;
}

}  // namespace sw
