// OpenFlight external references: a fixed model refers to another file.
// The input's first line is the reference text (the file name as the model
// gives it, "<node>" part and $variables included; "ext.flt" when empty),
// the rest is the referenced file, which may refer on in turn.
#include <cstdint>
#include <string>

#include "flt_test_support.h"
#include "fuzz_scratch.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t eol = input.find('\n');
  std::string name = eol == std::string::npos ? input : input.substr(0, eol);
  std::string body = eol == std::string::npos ? std::string() : input.substr(eol + 1);
  if (name.size() > 200) name.resize(200);
  if (name.empty() || name[0] == '\0') name = "ext.flt";
  std::string ext = fuzz_scratch::WriteFile("ext.flt", reinterpret_cast<const uint8_t *>(body.data()),
                                            body.size());
  if (ext.empty()) return 0;
  std::string top = flt_test::Header() + flt_test::Push() + flt_test::Group("g") +
                    flt_test::Push() + flt_test::Rec(63, 216).text(4, name).Done() +
                    flt_test::Pop() + flt_test::Pop();
  std::string top_path = fuzz_scratch::WriteFile("top.flt", reinterpret_cast<const uint8_t *>(top.data()),
                                                  top.size());
  if (top_path.empty()) return 0;
  flt_test::Start();
  R_msg_set_verbosity(7);
  int result = 0;
  RX_OBD *d = flt_test::ImportFile(top_path, &result, "name=top");
  if (d) RX_obd_free(d);
  flt_test::Stop();
  return 0;
}
