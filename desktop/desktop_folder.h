// The application folder: found through the settings, its "Images" and "Data"
// folders and web images re-created when missing, the data folder left current.
#pragma once

#include "conduit/status.h"

#include <cstddef>

const size_t PATH_SIZE = 260;

// The sub-folders of the application folder.
#define IMAGES_FOLDER_NAME "Images"
#define DATA_FOLDER_NAME "Data"

// The application folder's path as read from the settings; lives as long as
// the loaded library.
extern char AppFolder[PATH_SIZE];

// Finds and repairs the application folder, leaves the data folder as the
// current directory, and hands back its path and the time zone's standard
// offset in hours, positive west of UTC. RESULT_OK or RESULT_QUIT.
StepResult LocateDesktopFolder(char dataFolder[PATH_SIZE], float *tzHours);

// True when the data folder of the application folder that the settings
// name holds a file (or anything else) of that name; false also when no
// folder is set or the path is too long. Nothing is logged or repaired.
bool DataFolderHolds(const char *name);

// Re-creates the missing web images in AppFolder/Images; counts the missing
// ones. False when any of them could not be re-created.
bool RepairImages(int *missing);
