// The three answers of every conduit step that can fail.
#pragma once

enum StepResult {
    RESULT_OK = 1024,       // the step succeeded
    RESULT_NEXT_MAP = 1026, // the current map is given up; the run goes on with the next one
    RESULT_QUIT = 1027,     // the run cannot go on
};
