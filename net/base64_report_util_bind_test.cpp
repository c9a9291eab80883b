// Base64ReportUtil from a script: Base64 of an unmasked zlib stream decodes to
// its text; anything else is a script error naming the call.

#include <gtest/gtest.h>

#include "net/bind.h"
#include "testing/lua_state.h"

namespace Korvane {
namespace {

class Base64ReportUtilBindTest : public testing::LuaTest {
 protected:
  void SetUp() override {
    state.Bind({&BindBase64ReportUtil});
    Run("util = Korvane.Net.Base64ReportUtil.New()");
  }
};

TEST_F(Base64ReportUtilBindTest, DecryptDecodesAnUnmaskedBodyAndRefusesOtherTexts) {
  // zlib.compress("战报 report 42") in Base64.
  EXPECT_EQ(Eval<std::string>("util:Decrypt('eJx71jHjWddShaLUgvyiEgUTIwBLDQde')"),
            "战报 report 42");
  struct Case {
    const char* what;
    const char* code;
  };
  const Case cases[] = {
      {"the same body masked", "Od44knSlHp8Tx+GQx7rlWkRRYEQOS0AW"},
      {"not Base64", "not base64!"},
      {"a cut body", "eJx71jHjWddS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = ErrorOf(std::string("util:Decrypt('") + c.code + "')");
    EXPECT_NE(error.find("Decrypt"), std::string::npos) << error;
  }
  EXPECT_EQ(Eval<std::string>("util:Decrypt('eJx71jHjWddShaLUgvyiEgUTIwBLDQde')"), "战报 report 42")
      << "the codec is usable after a failure";
}

}  // namespace
}  // namespace Korvane
