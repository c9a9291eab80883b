#pragma once
// GmtEnDeCrypt: the scrambler of the gift-code service's "code" field. Each
// byte of the UTF-8 text is shifted by the matching character of the key's
// MD5 text (32 lower-case hexadecimal characters, repeated), and the result
// travels as standard Base64:
//
//   std::optional<std::string> code = Gmt::GmtEnDeCrypt::encrypt(form, key);
//   std::optional<std::string> back = Gmt::GmtEnDeCrypt::decrypt(*code, key);   // == form
//
// A failure (a text that is no Base64, or that does not decode to UTF-8)
// writes "Generic Exception Handler: ..." to the console and answers nothing.

#include <optional>
#include <string>
#include <vector>

namespace Korvane::Gmt {

class GmtEnDeCrypt {
 public:
  static std::optional<std::string> encrypt(const std::string& content, const std::string& key);
  static std::optional<std::string> decrypt(const std::string& content, const std::string& key);
  // The digest's bytes as two lower-case hexadecimal digits each.
  static std::string GetMd5Hash(const std::string& input);
  // A console self-test: one encrypt and one decrypt of fixed samples.
  static void Main(const std::vector<std::string>& args);
};

}  // namespace Korvane::Gmt
