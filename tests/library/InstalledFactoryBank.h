// The factory bank installed once per suite in a private home, for suites that render its presets. Such a
// suite keeps its cores busy for minutes, so it yields them to the tests and the JACK server beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "library/FactoryPresetBank.h"
#include "tools/bankcheck/BankRender.h"

// The temporary folder the program started with: a suite points TMPDIR into its private home, which is
// gone once the suite ends, and the next suite in the same program needs a folder that is still there.
inline const std::filesystem::path kTemporaryFolderAtStart = std::filesystem::temp_directory_path();

template <class Base = ::testing::Test> class InstalledFactoryBank : public Base {
protected:
  static void SetUpTestSuite() {
    [[maybe_unused]] const int niceness = ::nice(10);
    home = kTemporaryFolderAtStart / ("velmora-bank-" + std::to_string(::getpid()));
    root = new std::filesystem::path(bankcheck::UsePrivateHome(home));
    bankcheck::InstallRows(*root, vlm::FactoryPresetBank());
  }
  static void TearDownTestSuite() {
    delete root;
    std::filesystem::remove_all(home);
  }
  static inline std::filesystem::path home;
  static inline std::filesystem::path* root = nullptr;
};
