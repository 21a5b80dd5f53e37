// STUB, see corpus_generator.h.
#include "corpus/corpus_generator.h"
