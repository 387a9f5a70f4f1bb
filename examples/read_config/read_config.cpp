// read_config.cpp - reads a game script through an installed CBLParse: mounts
// the script's folder, answers the script's %variables, walks the tree and
// prints the first value of one keyword.
//
// Usage: read_config FOLDER SCRIPT KEYWORD
//   e.g. read_config scripts game.ini gamedll
// Exit status: 0 found, 1 the parse failed, 2 usage, 3 no such keyword.
#include <cstdio>
#include <cstring>

#include <cblparse/cblparse.h>
#include <cblparse/filesystem.h>

namespace {

// The script's variables, handed to the callbacks as their `varlist`:
// %difficulty (int) and %player (string). A callback that answers false makes
// the reference an error.
struct Variables {
    int difficulty;
    const char* player;
};

bool IntVariable(int* out, const char* name, void* varlist) {
    if (std::strcmp(name, "difficulty") != 0) return false;
    *out = static_cast<const Variables*>(varlist)->difficulty;
    return true;
}

bool StringVariable(char out[kStringVariableSize], const char* name, void* varlist) {
    if (std::strcmp(name, "player") != 0) return false;
    std::snprintf(out, kStringVariableSize, "%s", static_cast<const Variables*>(varlist)->player);
    return true;
}

void PrintValue(const CBLPARSE_PARAM* value) {
    switch (value->type) {
        case INT:
            std::printf("%d\n", int(static_cast<const CBLPARSE_INT*>(value)->value));
            break;
        case FLOAT:
            std::printf("%g\n", double(static_cast<const CBLPARSE_FLOAT*>(value)->value));
            break;
        case STRING: {
            const char* text = static_cast<const CBLPARSE_STRING*>(value)->value;
            std::printf("\"%s\"\n", text ? text : "");
            break;
        }
        default:
            std::printf("(a vector)\n");
            break;
    }
}

// Depth first, in order: the first keyword of that (lower-case) name.
const CBLPARSE_KEYWORD* Find(const CBLPARSE_KEYWORD* list, const char* name) {
    for (const CBLPARSE_KEYWORD* k = list; k; k = k->next) {
        if (std::strcmp(k->name, name) == 0) return k;
        if (const CBLPARSE_KEYWORD* inside = Find(k->child, name)) return inside;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: read_config FOLDER SCRIPT KEYWORD\n");
        return 2;
    }
    fs::init(argv[1], 1, "out/cache", false, true);
    fs::add_source(argv[1], 1);

    Variables variables{2, "Ada"};
    CBLPARSE_CALLBACKS callbacks;
    callbacks.int_callback = IntVariable;
    callbacks.string_callback = StringVariable;
    CBLPARSE_KEYWORD* tree = ParseScriptFileWith(argv[2], false, &variables, callbacks);

    int status = 1;
    if (tree) {
        const CBLPARSE_KEYWORD* found = Find(tree, argv[3]);
        status = 3;
        if (found && found->params) {
            PrintValue(found->params);
            status = 0;
        }
        delete tree;  // the head owns the whole chain
    }
    fs::shutdown();
    return status;
}
