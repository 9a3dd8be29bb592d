// The factory bank installed once per suite in a private home, for suites that render its presets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "library/FactoryPresetBank.h"
#include "tools/bankcheck/BankRender.h"

template <class Base = ::testing::Test> class InstalledFactoryBank : public Base {
protected:
  static void SetUpTestSuite() {
    home = std::filesystem::temp_directory_path() / ("velmora-bank-" + std::to_string(::getpid()));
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
