// bench_libconfig.cpp - bench_libconfig FILE: the libconfig form of a
// benchmark script (bench_gen's script_<N>mb.cfg) read the way a libconfig user
// reads a file, so the benchmark script can time it beside cblparse on the same
// content: config_read_file, a walk over the settings, config_destroy.
//
// Prints "N keywords, M values": the groups of the `nodes` list and their
// children (each with a string "k" and a list "v") and the elements of their
// "v" lists. Exit 1 with a message (libconfig's line and text for a parse
// error) when the file cannot be read, does not parse or is not such a list;
// 2 on a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include <libconfig.h>

namespace {

struct Counts {
    std::size_t keywords = 0;
    std::size_t values = 0;
};

bool IsList(const config_setting_t* s) {
    return s && config_setting_type(s) == CONFIG_TYPE_LIST;
}

// Walks `nodes` and the "c" lists below it with a stack of its own, so nesting
// costs heap, not native stack.
bool CountNodes(const config_t* config, Counts* counts, std::string* why) {
    config_setting_t* root = config_lookup(config, "nodes");
    if (!IsList(root)) {
        *why = "no list named \"nodes\"";
        return false;
    }
    struct Open {
        const config_setting_t* list;
        int next;
    };
    std::vector<Open> stack{{root, 0}};
    while (!stack.empty()) {
        Open& open = stack.back();
        const config_setting_t* node = config_setting_get_elem(open.list, unsigned(open.next));
        if (!node) {
            stack.pop_back();
            continue;
        }
        ++open.next;
        const config_setting_t* name =
            config_setting_is_group(node) ? config_setting_get_member(node, "k") : nullptr;
        const config_setting_t* values = name ? config_setting_get_member(node, "v") : nullptr;
        if (!name || config_setting_type(name) != CONFIG_TYPE_STRING || !IsList(values)) {
            *why = "node " + std::to_string(counts->keywords + 1) +
                   " is not a group with \"k\" (a string) and \"v\" (a list)";
            return false;
        }
        ++counts->keywords;
        counts->values += std::size_t(config_setting_length(values));
        const config_setting_t* children = config_setting_get_member(node, "c");
        if (children) {
            if (!IsList(children)) {
                *why = "the \"c\" of node " + std::to_string(counts->keywords) + " is no list";
                return false;
            }
            stack.push_back({children, 0});
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_libconfig FILE\n");
        return 2;
    }
    const char* path = argv[1];
    config_t config;
    config_init(&config);
    Counts counts;
    std::string why;
    bool ok = true;
    if (!config_read_file(&config, path)) {
        if (config_error_type(&config) == CONFIG_ERR_FILE_IO) {
            std::fprintf(stderr, "bench_libconfig: cannot read %s\n", path);
        } else {
            const char* file = config_error_file(&config);
            std::fprintf(stderr, "bench_libconfig: %s:%d: %s\n", file ? file : path,
                         config_error_line(&config), config_error_text(&config));
        }
        ok = false;
    } else if (!CountNodes(&config, &counts, &why)) {
        std::fprintf(stderr, "bench_libconfig: %s: %s\n", path, why.c_str());
        ok = false;
    }
    config_destroy(&config);
    if (!ok) return 1;
    std::printf("%zu keywords, %zu values\n", counts.keywords, counts.values);
    return 0;
}
