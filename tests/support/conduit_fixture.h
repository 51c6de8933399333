// The fixture of the tests that run whole HotSyncs in this process through
// OpenConduit: an application folder and a handheld folder of the test's own,
// the stand-ins' controls, the log and the settings made fresh (the flushes
// to the disk only counted), the module
// handle set, and the current directory, which every run moves, given back at
// the end.
#pragma once

#include "conduit/conduit_exports.h"
#include "support/process_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class ConduitTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the handheld folder from a description and chooses it as the handheld.
    void MakeHandheld(const std::string &description);
    // One HotSync of the given type; OpenConduit's answer.
    int32_t Sync(int32_t syncType = SYNC_FAST);

    std::string App() const { return app_.path() + "/Veltrin"; }
    std::string Data() const { return App() + "/Data"; }

    TempFolder app_;
    TempFolder handheld_;
    CurrentFolderKeeper keeper_; // put back before the folders go
};
