// Base64ReportUtil for scripts: decodes a text that arrives as Base64 of an
// unmasked compressed body.
//
//   local util = Korvane.Net.Base64ReportUtil.New()
//   local text = util:Decrypt(code)     -- a script error for text that is not
//                                       -- Base64 or a body that does not inflate

#include <string>
#include <string_view>

#include "binding/binding.h"
#include "net/bind.h"
#include "net/packet_encrypt.h"

namespace Korvane {

void BindBase64ReportUtil(Lua::Registry& r) {
  using Net::Base64ReportUtil;
  r.Class<Base64ReportUtil>("Korvane.Net.Base64ReportUtil")
      .Constructor<>()
      .Method("Decrypt",
              [](Base64ReportUtil& util, std::string_view code) { return util.Decrypt(code); });
}

}  // namespace Korvane
