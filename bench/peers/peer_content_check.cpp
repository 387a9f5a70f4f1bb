// peer_content_check.cpp - bench_peer_check SCRIPT JSON CFG: proves that the
// three files bench_gen writes for one size hold the same content, so the peers
// are timed on what cblparse parses and not on something easier.
//
// Each file is read by its own parser (the script by ParseScriptFile, the JSON
// by RapidJSON, the libconfig file by libconfig) and flattened into its nodes
// in document order, each with its depth, name and typed values. The three
// lists must agree node by node: names, depths, value types (an int stays an
// int, a float a float, a vector an array of floats) and values (ints and
// strings exactly, floats as the 32-bit floats the script holds).
// Prints "N keywords, M values, the same in all three"; exit 1 with the first
// difference or a read or parse error, 2 on a usage error.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <libconfig.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "bench/whole_file.h"
#include "cblparse/cblparse.h"

namespace {

// The common types every value is reduced to before comparison. Three- and four-component vectors
// share kVector and are told apart by Item::count.
enum class Kind { kInt, kFloat, kString, kVector };

// One value in a form that all three readers can fill. `kind` says which fields count: `integer`
// for kInt, `text` for kString, `floats` with `count` for the other two. A fresh Item is already
// an int, so the integer branches of the readers set only `integer`.
struct Item {
    Kind kind = Kind::kInt;
    int64_t integer = 0;
    // Held as 32-bit floats, the script's own precision; the doubles that the JSON and libconfig
    // readers get are narrowed on the way in.
    float floats[4] = {};
    // Also 1 for a lone float, because SameItem compares just the first `count` floats: left at 0,
    // two different floats would pass as equal.
    int count = 0;  // vector components
    std::string text;
};

// One keyword call. The children are not linked: parents come before their children in the list,
// so order and `depth` together fix the tree's shape. Depths 0, 1, 0 mean a node with one child,
// then a sibling of the first.
struct Node {
    int depth = 0;
    std::string name;
    std::vector<Item> values;
};

using Flat = std::vector<Node>;

// Text for the difference message that Compare builds; it plays no part in deciding equality.
std::string Show(const Item& item) {
    // Holds one number or one escaped byte at a time. Strings and vectors grow in a std::string,
    // so their length is not bound by this size.
    char buffer[160];
    switch (item.kind) {
        case Kind::kInt:
            std::snprintf(buffer, sizeof buffer, "int %lld", static_cast<long long>(item.integer));
            return buffer;
        case Kind::kFloat:
            // Nine significant digits are enough to tell any two different finite 32-bit floats
            // apart, so values that differ by one bit also print differently: 0.1 shows as
            // 0.100000001.
            std::snprintf(buffer, sizeof buffer, "float %.9g", double(item.floats[0]));
            return buffer;
        case Kind::kString: {
            std::string out = "string \"";
            for (char c : item.text) {
                // Control bytes show as \x0A and the like, which keeps the message on one line.
                // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
                // negative there and be escaped too.
                if (static_cast<unsigned char>(c) < 0x20) {
                    std::snprintf(buffer, sizeof buffer, "\\x%02X", unsigned(c));
                    out += buffer;
                } else {
                    out += c;
                }
            }
            return out + "\"";
        }
        case Kind::kVector: {
            std::string out = "vector [";
            for (int i = 0; i < item.count; ++i) {
                std::snprintf(buffer, sizeof buffer, "%s%.9g", i ? ", " : "",
                              double(item.floats[i]));
                out += buffer;
            }
            return out + "]";
        }
    }
    return "?";
}

// Exact equality with no conversion between kinds: int 1 and float 1.0 differ, as do a three- and
// a four-component vector with the same first three floats.
bool SameItem(const Item& a, const Item& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::kInt:
            return a.integer == b.integer;
        case Kind::kString:
            return a.text == b.text;
        case Kind::kFloat:
        case Kind::kVector:
            if (a.count != b.count) return false;
            for (int i = 0; i < a.count; ++i) {
                // Compares bits, not numbers: 0.0 and -0.0 differ, and a NaN equals one with the
                // same bits. There is no tolerance, so every reader must arrive at the same 32-bit
                // float.
                if (std::memcmp(&a.floats[i], &b.floats[i], sizeof(float)) != 0) return false;
            }
            return true;
    }
    return false;
}

// ---- The script, through the parser. ----

bool FlattenScript(const char* path, Flat* flat, std::string* why) {
    CBLPARSE_OUTCOME outcome = CBLPARSE_OUTCOME::PARSED;
    CBLPARSE_KEYWORD* tree =
        ParseScriptFileWith(path, false, nullptr, CBLPARSE_CALLBACKS{}, &outcome);
    // The outcome decides, not the pointer. A null tree with PARSED goes on and gives an empty
    // list, since the loop below skips null nodes.
    if (outcome != CBLPARSE_OUTCOME::PARSED) {
        *why = outcome == CBLPARSE_OUTCOME::UNREADABLE ? "cannot read it" : "does not parse";
        return false;
    }
    struct Open {
        const CBLPARSE_KEYWORD* node;
        int depth;
    };
    // Depth-first walk with a stack of its own, so deep nesting uses heap rather than native
    // stack.
    std::vector<Open> stack{{tree, 0}};
    bool ok = true;
    while (ok && !stack.empty()) {
        // A copy, because the pop and the pushes below would leave a reference into the vector
        // dangling.
        const Open open = stack.back();
        stack.pop_back();
        // Next and child pointers are pushed without a check; the null ones end here.
        if (!open.node) continue;
        // The sibling goes in first so that the child, pushed last, is popped first. For A with
        // child B and sibling C the list becomes A (0), B (1), C (0), the order in which the other
        // two readers list their nodes.
        stack.push_back({open.node->next, open.depth});
        stack.push_back({open.node->child, open.depth + 1});
        Node node;
        node.depth = open.depth;
        node.name = open.node->name;
        for (const CBLPARSE_PARAM* p = open.node->params; p; p = p->next) {
            Item item;
            switch (p->type) {
                case INT:
                    item.integer = static_cast<const CBLPARSE_INT*>(p)->value;
                    break;
                case FLOAT:
                    item.kind = Kind::kFloat;
                    item.count = 1;
                    item.floats[0] = static_cast<const CBLPARSE_FLOAT*>(p)->value;
                    break;
                case STRING: {
                    item.kind = Kind::kString;
                    const char* text = static_cast<const CBLPARSE_STRING*>(p)->value;
                    // Building a std::string from a null pointer is undefined, so a null value is
                    // taken as the empty string.
                    item.text = text ? text : "";
                    break;
                }
                case VEC3: {
                    const auto* v = static_cast<const CBLPARSE_VEC3*>(p);
                    item.kind = Kind::kVector;
                    item.count = 3;
                    item.floats[0] = v->x;
                    item.floats[1] = v->y;
                    item.floats[2] = v->z;
                    break;
                }
                case VEC4: {
                    const auto* v = static_cast<const CBLPARSE_VEC4*>(p);
                    item.kind = Kind::kVector;
                    item.count = 4;
                    item.floats[0] = v->x;
                    item.floats[1] = v->y;
                    item.floats[2] = v->z;
                    item.floats[3] = v->w;
                    break;
                }
                default:
                    *why = "a value of unknown type in " + node.name;
                    // Ends the outer loop after this node instead of returning, so that the tree
                    // is still deleted. The unfinished item is pushed all the same, but main drops
                    // the list on failure.
                    ok = false;
            }
            node.values.push_back(std::move(item));
        }
        flat->push_back(std::move(node));
    }
    // Deleting the head frees the whole tree. The flat list has its own copies of names and texts
    // by now.
    delete tree;
    return ok;
}

// ---- JSON, through RapidJSON. ----

bool JsonItem(const rapidjson::Value& v, Item* item) {
    // JsonItem infers the type from how the value was written, and returns false for anything a
    // script cannot hold, such as true, null or an object.
    if (v.IsString()) {
        item->kind = Kind::kString;
        item->text.assign(v.GetString(), v.GetStringLength());
        return true;
    }
    // RapidJSON keeps 1 as an integer and 1.0 as a double, and IsDouble is false for the former.
    // That is how a float written without its point shows up as a difference in kind.
    if (v.IsInt64()) {  // written without '.': an integer
        item->integer = v.GetInt64();
        return true;
    }
    if (v.IsDouble()) {
        item->kind = Kind::kFloat;
        item->count = 1;
        // Narrowed to the script's precision: the double nearest 0.1 and the float nearest 0.1 are
        // different numbers, so comparing without this step would fail.
        item->floats[0] = float(v.GetDouble());
        return true;
    }
    // The size check also keeps the index below inside the four floats of Item.
    if (v.IsArray() && (v.Size() == 3 || v.Size() == 4)) {
        item->kind = Kind::kVector;
        item->count = int(v.Size());
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
            // One component written as an integer, as in [1, 2.0, 3.0], rejects the whole vector.
            if (!v[i].IsDouble()) return false;
            item->floats[i] = float(v[i].GetDouble());
        }
        return true;
    }
    return false;
}

bool FlattenJson(const char* path, Flat* flat, std::string* why) {
    std::size_t size = 0;
    // The buffer is released with free, not delete, and the smart pointer does so on each of the
    // returns below.
    const std::unique_ptr<char, void (*)(void*)> bytes(bench_io::ReadWholeFile(path, &size, why),
                                                       std::free);
    if (!bytes) return false;
    rapidjson::Document document;
    document.Parse(bytes.get(), size);
    if (document.HasParseError()) {
        *why = std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at byte " +
               std::to_string(document.GetErrorOffset());
        return false;
    }
    if (!document.IsArray()) {
        *why = "not a list of nodes";
        return false;
    }
    // A list being read and the index of its next element, so that reading can resume there once a
    // child list is finished.
    struct Open {
        const rapidjson::Value* list;
        rapidjson::SizeType next;
        int depth;
    };
    std::vector<Open> stack{{&document, 0, 0}};
    while (!stack.empty()) {
        // A reference, so that advancing `next` changes the entry on the stack. A copy would read
        // the same element forever.
        Open& open = stack.back();
        if (open.next == open.list->Size()) {
            stack.pop_back();
            continue;
        }
        const rapidjson::Value& v = (*open.list)[open.next++];
        const int depth = open.depth;
        Node node;
        node.depth = depth;
        const rapidjson::Value* children = nullptr;
        bool shaped = v.IsObject();
        if (shaped) {
            const auto name = v.FindMember("k");
            const auto values = v.FindMember("v");
            const auto c = v.FindMember("c");
            // The order of the tests matters: an iterator is followed only after it is known not
            // to be MemberEnd. "c" may be missing, but if present it must be an array.
            shaped = name != v.MemberEnd() && name->value.IsString() && values != v.MemberEnd() &&
                     values->value.IsArray() && (c == v.MemberEnd() || c->value.IsArray());
            if (shaped) {
                node.name = name->value.GetString();
                for (const rapidjson::Value& value : values->value.GetArray()) {
                    Item item;
                    if (!JsonItem(value, &item)) {
                        *why = "value " + std::to_string(node.values.size() + 1) + " of node " +
                               std::to_string(flat->size() + 1) + " has no script type";
                        return false;
                    }
                    node.values.push_back(std::move(item));
                }
                // Only remembered here. The child list is pushed after the node itself is in
                // `flat`, so a parent precedes its children, and they precede its next sibling.
                if (c != v.MemberEnd()) children = &c->value;
            }
        }
        if (!shaped) {
            *why = "node " + std::to_string(flat->size() + 1) + " is not a {k, v, c} object";
            return false;
        }
        flat->push_back(std::move(node));
        if (children) stack.push_back({children, 0, depth + 1});  // `open` is stale now
    }
    return true;
}

// ---- libconfig. ----

bool ConfigItem(const config_setting_t* s, Item* item) {
    switch (config_setting_type(s)) {
        case CONFIG_TYPE_INT:
        case CONFIG_TYPE_INT64:
            // Reads both integer widths, so the L suffix on a large value makes no difference to
            // the comparison.
            item->integer = config_setting_get_int64(s);
            return true;
        case CONFIG_TYPE_FLOAT:
            item->kind = Kind::kFloat;
            item->count = 1;
            item->floats[0] = float(config_setting_get_float(s));
            return true;
        case CONFIG_TYPE_STRING:
            item->kind = Kind::kString;
            item->text = config_setting_get_string(s);
            return true;
        // Only square brackets give this type. A parenthesised list is CONFIG_TYPE_LIST and falls
        // to the default, as groups and booleans do.
        case CONFIG_TYPE_ARRAY: {
            const int n = config_setting_length(s);
            if (n != 3 && n != 4) return false;
            item->kind = Kind::kVector;
            item->count = n;
            for (int i = 0; i < n; ++i) {
                const config_setting_t* e = config_setting_get_elem(s, unsigned(i));
                if (config_setting_type(e) != CONFIG_TYPE_FLOAT) return false;
                item->floats[i] = float(config_setting_get_float(e));
            }
            return true;
        }
        default:
            return false;
    }
}

// Accepts null, so the result of a lookup that found nothing can be passed straight in.
bool IsList(const config_setting_t* s) {
    return s && config_setting_type(s) == CONFIG_TYPE_LIST;
}

// The same walk as in FlattenJson, with the same order and depths, over libconfig settings.
bool FlattenConfigTree(const config_t* config, Flat* flat, std::string* why) {
    const config_setting_t* root = config_lookup(config, "nodes");
    if (!IsList(root)) {
        *why = "no list named \"nodes\"";
        return false;
    }
    struct Open {
        const config_setting_t* list;
        unsigned next;
        int depth;
    };
    std::vector<Open> stack{{root, 0, 0}};
    while (!stack.empty()) {
        Open& open = stack.back();
        // Returns null past the last element, which is how the end of a list is found, an empty
        // one included.
        const config_setting_t* s = config_setting_get_elem(open.list, open.next);
        if (!s) {
            stack.pop_back();
            continue;
        }
        ++open.next;
        const int depth = open.depth;
        // Members are looked up only on a group. For anything else `name` stays null, the two
        // lookups after it are skipped, and the check below fails at its first test.
        const config_setting_t* name =
            config_setting_is_group(s) ? config_setting_get_member(s, "k") : nullptr;
        const config_setting_t* values = name ? config_setting_get_member(s, "v") : nullptr;
        const config_setting_t* children = name ? config_setting_get_member(s, "c") : nullptr;
        if (!name || config_setting_type(name) != CONFIG_TYPE_STRING || !IsList(values) ||
            (children && !IsList(children))) {
            *why = "node " + std::to_string(flat->size() + 1) + " is not a {k, v, c} group";
            return false;
        }
        Node node;
        node.depth = depth;
        node.name = config_setting_get_string(name);
        for (int i = 0; i < config_setting_length(values); ++i) {
            Item item;
            if (!ConfigItem(config_setting_get_elem(values, unsigned(i)), &item)) {
                *why = "value " + std::to_string(i + 1) + " of node " +
                       std::to_string(flat->size() + 1) + " has no script type";
                return false;
            }
            node.values.push_back(std::move(item));
        }
        flat->push_back(std::move(node));
        if (children) stack.push_back({children, 0, depth + 1});  // `open` is stale now
    }
    return true;
}

bool FlattenConfig(const char* path, Flat* flat, std::string* why) {
    config_t config;
    config_init(&config);
    bool ok = config_read_file(&config, path) == CONFIG_TRUE;
    // The message is copied into `why` before config_destroy, as the error text belongs to the
    // config. Only a parse error has a useful line number.
    if (!ok) {
        *why = config_error_type(&config) == CONFIG_ERR_FILE_IO
                   ? std::string("cannot read it")
                   : "line " + std::to_string(config_error_line(&config)) + ": " +
                         config_error_text(&config);
    } else {
        ok = FlattenConfigTree(&config, flat, why);
    }
    // Reached on success and failure alike, which is why nothing above returns early. The names
    // and strings in `flat` are copies and outlive the config.
    config_destroy(&config);
    return ok;
}

// The first difference between two flattened files, or "" when they agree.
std::string Compare(const Flat& a, const Flat& b) {
    // Walks the common length first and leaves unequal sizes to the end. If one file lacks node 5
    // of 10, the message usually names the place where they part, not just 10 nodes against 9.
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string where = "node " + std::to_string(i + 1) + " (" + a[i].name + ")";
        if (a[i].name != b[i].name) return where + ": name " + b[i].name;
        if (a[i].depth != b[i].depth) {
            return where + ": depth " + std::to_string(a[i].depth) + " against " +
                   std::to_string(b[i].depth);
        }
        if (a[i].values.size() != b[i].values.size()) {
            return where + ": " + std::to_string(a[i].values.size()) + " values against " +
                   std::to_string(b[i].values.size());
        }
        for (std::size_t v = 0; v < a[i].values.size(); ++v) {
            if (!SameItem(a[i].values[v], b[i].values[v])) {
                return where + ", value " + std::to_string(v + 1) + ": " + Show(a[i].values[v]) +
                       " against " + Show(b[i].values[v]);
            }
        }
    }
    // Reached only when the shorter list matches the start of the longer one.
    if (a.size() != b.size()) {
        return std::to_string(a.size()) + " nodes against " + std::to_string(b.size());
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_peer_check SCRIPT JSON CFG\n");
        return 2;
    }
    // The parser finds files by absolute name.
    char* script = realpath(argv[1], nullptr);
    // realpath gives null when the path does not resolve. Otherwise it allocates the name with
    // malloc, hence the free right after the parse, before the result is looked at.
    if (!script) {
        std::fprintf(stderr, "bench_peer_check: cannot find %s\n", argv[1]);
        return 1;
    }
    Flat from_script, from_json, from_config;
    std::string why;
    bool ok = FlattenScript(script, &from_script, &why);
    std::free(script);
    if (!ok) {
        std::fprintf(stderr, "bench_peer_check: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    if (!FlattenJson(argv[2], &from_json, &why)) {
        std::fprintf(stderr, "bench_peer_check: %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    if (!FlattenConfig(argv[3], &from_config, &why)) {
        std::fprintf(stderr, "bench_peer_check: %s: %s\n", argv[3], why.c_str());
        return 1;
    }
    // `peer` is also the index into argv, so the message names the right file. The script is the
    // reference for both: equality is exact, so two peers that each match it also match one
    // another.
    for (int peer = 2; peer <= 3; ++peer) {
        const std::string difference = Compare(from_script, peer == 2 ? from_json : from_config);
        if (!difference.empty()) {
            std::fprintf(stderr, "bench_peer_check: %s differs from %s at %s\n", argv[peer],
                         argv[1], difference.c_str());
            return 1;
        }
    }
    // Counting the script's values is enough, since all three lists are known to be equal here.
    std::size_t values = 0;
    for (const Node& node : from_script) values += node.values.size();
    std::printf("%zu keywords, %zu values, the same in all three\n", from_script.size(), values);
    return 0;
}
