// One App over a fresh home, fake credential items and a recording window.
// The window is declared before App, so App (whose background tasks may
// still emit while it ends) goes first.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::testing {

class AppFixture : public ::testing::Test {
 protected:
  TempHome home;
  FakeTokenStore tokenItem;
  FakeTokenStore spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  GameState game;
  RecordingContext context;
  App app{config, game};
};

}  // namespace talvo::testing
