// The answers of the conduit's stages, from which the run decides whether to
// go on, give up the current map or stop. Helpers that only tell success from
// failure answer bool; counts, and RunConversion's own answer, are named where
// they are declared.
#pragma once

enum StepResult {
    RESULT_OK = 1024,       // the step succeeded
    RESULT_NEXT_MAP = 1026, // the current map is given up; the run goes on with the next one
    RESULT_QUIT = 1027,     // the run cannot go on
};
