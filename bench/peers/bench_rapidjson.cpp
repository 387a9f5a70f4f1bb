// bench_rapidjson.cpp - bench_rapidjson FILE: the JSON form of a benchmark
// script (bench_gen's script_<N>mb.json) read the way a RapidJSON user reads a
// file, so the benchmark script can time it beside cblparse on the same
// content: the file into one heap buffer, Document::Parse with the default
// flags (not in situ), a walk over the DOM, everything freed.
//
// Prints "N keywords, M values": the nodes (objects with "k") and the values
// of their "v" arrays. With --write it writes the document back to standard
// output as JSON first (RapidJSON's Writer through a 64 KiB buffer): the work
// of `cblparse --json`, which the benchmark times beside it. Exit 1 with a message when the file
// cannot be read, does not parse or is not a list of such nodes; 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/writer.h>

#include "bench/whole_file.h"

namespace {

std::size_t LineAt(const char* bytes, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) line += bytes[i] == '\n';
    return line;
}

struct Counts {
    std::size_t keywords = 0;
    std::size_t values = 0;
};

// Walks a list of nodes {"k": string, "v": array, "c": list (optional)} with a
// stack of its own, so nesting costs heap, not native stack.
bool CountNodes(const rapidjson::Value& root, Counts* counts, std::string* why) {
    if (!root.IsArray()) {
        *why = "the document is not a list of nodes";
        return false;
    }
    struct Open {
        const rapidjson::Value* list;
        rapidjson::SizeType next;
    };
    std::vector<Open> stack{{&root, 0}};
    while (!stack.empty()) {
        Open& open = stack.back();
        if (open.next == open.list->Size()) {
            stack.pop_back();
            continue;
        }
        const rapidjson::Value& node = (*open.list)[open.next++];
        bool shaped = node.IsObject();
        rapidjson::Value::ConstMemberIterator values;
        if (shaped) {
            const auto name = node.FindMember("k");
            values = node.FindMember("v");
            shaped = name != node.MemberEnd() && name->value.IsString() &&
                     values != node.MemberEnd() && values->value.IsArray();
        }
        if (!shaped) {
            *why = "node " + std::to_string(counts->keywords + 1) +
                   " is not an object with \"k\" (a string) and \"v\" (an array)";
            return false;
        }
        ++counts->keywords;
        counts->values += values->value.Size();
        const auto children = node.FindMember("c");
        if (children != node.MemberEnd()) {
            if (!children->value.IsArray()) {
                *why = "the \"c\" of node " + std::to_string(counts->keywords) + " is no list";
                return false;
            }
            stack.push_back({&children->value, 0});
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool write = argc == 3 && std::string(argv[1]) == "--write";
    if (argc != 2 && !write) {
        std::fprintf(stderr, "usage: bench_rapidjson [--write] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::string why;
    std::size_t size = 0;
    char* bytes = bench_io::ReadWholeFile(path, &size, &why);
    if (!bytes) {
        std::fprintf(stderr, "bench_rapidjson: cannot read %s: %s\n", path, why.c_str());
        return 1;
    }
    Counts counts;
    bool ok = true;
    {
        rapidjson::Document document;
        document.Parse(bytes, size);
        if (document.HasParseError()) {
            const std::size_t offset = document.GetErrorOffset();
            std::fprintf(stderr, "bench_rapidjson: %s:%zu: %s (byte %zu)\n", path,
                         LineAt(bytes, offset < size ? offset : size),
                         rapidjson::GetParseError_En(document.GetParseError()), offset);
            ok = false;
        } else if (!CountNodes(document, &counts, &why)) {
            std::fprintf(stderr, "bench_rapidjson: %s: %s\n", path, why.c_str());
            ok = false;
        } else if (write) {
            std::vector<char> buffer(64 * 1024);
            rapidjson::FileWriteStream out(stdout, buffer.data(), buffer.size());
            rapidjson::Writer<rapidjson::FileWriteStream> writer(out);
            document.Accept(writer);
            out.Put('\n');
            out.Flush();
        }
    }
    std::free(bytes);
    if (!ok) return 1;
    std::printf("%zu keywords, %zu values\n", counts.keywords, counts.values);
    return 0;
}
