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

const char DOGS[] = "map \"Dogs\"\nauthor \"Al\"\ncreated 2002-01-05 08:00\nnode a 10 10 \"Dog\"\n";
const char FISH[] = "map \"Fish\"\nauthor \"Kim\"\ncreated 2005-05-05 05:05\nnode a 10 10 \"Fish\"\n";
const char ANTS[] = "map \"Ants\"\nauthor \"Zoe\"\ncreated 2004-02-02 10:10\nnode a 10 10 \"Ant\"\n"
                    "node b 10 60 \"Hill\"\nlink a b \"builds\"\n";
const char OWLS[] = "map \"Owls\"\nauthor \"Ann\"\ncreated 2003-07-01 21:30\nnode a 10 10 \"Owl\"\n"
                    "node b 60 10 \"Moon\"\nlink b a \"lights\"\n";

const char HOSTILE_TEXTS[] = "map \"<b>Caf\\xe9</b> & \\\"Q\\\"\\x01\"\n"
                             "author \"O'Neil <i>\\x80\\x09\"\n"
                             "created 2005-11-02 19:45\n"
                             "node a 10 20 \"a&b <c>\"\n"
                             "node b 60 20 \"\\\"x\\\"\\x7f\\x9d\\xff\"\n"
                             "link a b \"\\x1f<&>\\x85\"\n"
                             "link b a\n";
