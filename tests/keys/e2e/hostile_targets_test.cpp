// veldox-keys over the targets every program must refuse without harm: each
// named with its cause, nothing changed, no hang.
#include "tests/support/hostile_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kKeys = VELDOX_BINARY_DIR "/veldox-keys";

TEST(KeysHostileTargets, EachNamedWithItsCauseNothingChangedNoHang) {
  const std::string noTable = "no key table found (no identification string \"rorovod keys-5.04\")";
  // The cause for bind; show opens read-only, so a file it may read but not
  // write, or a running program, is searched and holds no table.
  std::map<std::string, std::string> causes = HostileOpenCauses();
  causes.insert({
      {"running executable",
       "a running program cannot be opened for writing; use --output NEW to write a patched "
       "copy"},
      {"empty file", noTable},
      {"shorter than the tag", noTable},
      {"no tag", noTable},
      {"tag only at position 0", noTable},
      {"block cut short by the end of the file", noTable},
  });
  const std::vector<std::string> readable = {"no write permission", "running executable"};
  for (const HostileTarget& c : HostileTargets()) {
    ASSERT_TRUE(causes.count(c.Name)) << c.Name;
    for (const std::string command : {"bind", "show"}) {
      SCOPED_TRACE(std::string(c.Name) + ", " + command);
      const HostileRun r = RunOnHostileTarget(
          c, kKeys,
          [&](const std::string& target) {
            return command == "bind" ? std::vector<std::string>{"bind", target, "F2", "save"}
                                     : std::vector<std::string>{"show", target};
          },
          std::chrono::seconds(5));
      const ChildRun& run = r.Run;
      ASSERT_TRUE(run.Result.Exited) << Describe(run.Result);
      ASSERT_NE(run.Result.Status, kChildCouldNotDrop) << Describe(run.Result);
      EXPECT_TRUE(r.Unchanged) << "the target or its folder changed";
      const bool searched = command == "show" &&
                            std::find(readable.begin(), readable.end(), c.Name) != readable.end();
      EXPECT_EQ(run.Result.Status, 1);
      EXPECT_EQ(run.Err, "veldox-keys: " + r.Target + ": " +
                             (searched ? noTable : causes.at(c.Name)) + "\n");
      EXPECT_EQ(run.Out, "");
    }
  }
}

}  // namespace
