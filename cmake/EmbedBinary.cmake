file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}.\n#include <cstdint>\n#include <span>\n\nnamespace mirald {\nnamespace {\nconst std::uint8_t bytes[] = {\n${bytes}\n};\n}  // namespace\nextern const std::span<const std::uint8_t> ${SYMBOL}(bytes);\n}  // namespace mirald\n")
