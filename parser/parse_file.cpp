// PLACEHOLDER: replaced by its implementation.
#include "parser/cblparse.h"
