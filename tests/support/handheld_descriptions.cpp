// The shared handheld descriptions, written out once.
#include "handheld_descriptions.h"

#include "test_support.h"

std::string SampleMaps() { return ReadWholeFile(VELTRIN_SOURCE_DIR "/examples/sample-maps.txt"); }

const char CATS[] = "map \"Cats\"\n"
                    "author \"Bob\"\n"
                    "created 2001-12-11 15:07\n"
                    "node cat 20 20 \"Cat\"\n"
                    "node mouse 90 60 \"Mouse\"\n"
                    "link cat mouse \"chases\"\n";

const char HOSTILE_TEXTS[] = "map \"<b>Caf\\xe9</b> & \\\"Q\\\"\\x01\"\n"
                             "author \"O'Neil <i>\\x80\\x09\"\n"
                             "created 2005-11-02 19:45\n"
                             "node a 10 20 \"a&b <c>\"\n"
                             "node b 60 20 \"\\\"x\\\"\\x7f\\x9d\\xff\"\n"
                             "link a b \"\\x1f<&>\\x85\"\n"
                             "link b a\n";
