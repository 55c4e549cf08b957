/*
 * Checks the rules for DOS 8.3 names from both sides: dos_name_fault tells what is wrong with a
 * name, and checked_dos_name either returns it in upper case or throws MakeError with the same
 * reason. The two are run on the same inputs so that they can't drift apart. A separate table
 * checks which extensions mark a name as a program.
 */
#include "maker/dos_name.h"

#include <gtest/gtest.h>

#include "maker/make_error.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

using test::PrintTo;

struct Accepted {
  const char* text;
  const char* stored;
};

class AcceptedName : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedName, IsStoredInUpperCase) {
  EXPECT_EQ(dos_name_fault(GetParam().text), std::nullopt);
  EXPECT_EQ(checked_dos_name(GetParam().text, "text name"), GetParam().stored);
}

// These sit at the edge of the rules: the full 8 + 1 + 3 characters, the punctuation that DOS
// allows, and names that only resemble devices, such as CONS, COM0 and LPT10.
INSTANTIATE_TEST_SUITE_P(
    Names, AcceptedName,
    testing::Values(Accepted{"quilo.exe", "QUILO.EXE"}, Accepted{"A", "A"},
                    Accepted{"ABCDEFGH.IJK", "ABCDEFGH.IJK"}, Accepted{"x.t", "X.T"},
                    Accepted{"NOEXT", "NOEXT"}, Accepted{"!#$%&'()", "!#$%&'()"},
                    Accepted{"-@^_`{}~.~_-", "-@^_`{}~.~_-"}, Accepted{"Mixed9.Txt", "MIXED9.TXT"},
                    Accepted{"CONS.TXT", "CONS.TXT"}, Accepted{"COM0.TXT", "COM0.TXT"},
                    Accepted{"LPT10", "LPT10"}, Accepted{"CO.COM", "CO.COM"}),
    text_name);

struct Refused {
  const char* text;
  const char* fault;
};

class RefusedName : public testing::TestWithParam<Refused> {};

TEST_P(RefusedName, SaysWhy) {
  const auto fault = dos_name_fault(GetParam().text);
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->find(GetParam().fault), std::string::npos) << *fault;
  try {
    checked_dos_name(GetParam().text, "text name");
    FAIL() << "accepted " << GetParam().text;
  } catch (const MakeError& e) {
    const std::string message = e.what();
    // The label passed as the second argument must be in the message, so that the user knows which
    // of the names was refused.
    EXPECT_NE(message.find("text name"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().fault), std::string::npos) << message;
    // A bad name has no place in the text, so the error carries no position.
    EXPECT_FALSE(e.position().has_value());
  }
}

// ABCDEFGHI.TXT has 13 characters and is refused for its whole length, while ABCDEFGHI without an
// extension breaks the limit of 8. A device name is refused in either case and with an extension
// too, as in prn.txt.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedName,
    testing::Values(Refused{"", "empty"}, Refused{"ABCDEFGHI.TXT", "longer than 12"},
                    Refused{"ABCDEFGHI", "more than 8"}, Refused{"A.TEXT", "more than 3"},
                    Refused{".TXT", "name part is empty"}, Refused{"FOO.", "extension is empty"},
                    Refused{"A.B.C", "more than one dot"}, Refused{"C:FOO.TXT", "drive"},
                    Refused{"DIR/FOO.TXT", "directory"}, Refused{"DIR\\FOO", "directory"},
                    Refused{"MY FILE", "' '"}, Refused{"A*.TXT", "'*'"}, Refused{"A?", "'?'"},
                    Refused{"A+B", "'+'"}, Refused{"A,B", "','"}, Refused{"A\"B", "'\"'"},
                    Refused{"A;B", "';'"}, Refused{"A=B", "'='"}, Refused{"A[B]", "'['"},
                    Refused{"A|B", "'|'"}, Refused{"A<B", "'<'"},
                    Refused{"\xC3\xA9T\xC3\xA9", "character"}, Refused{"A\tB", "character"},
                    Refused{"CON", "DOS device"}, Refused{"prn.txt", "PRN is a DOS device"},
                    Refused{"Aux", "DOS device"}, Refused{"NUL.COM", "DOS device"},
                    Refused{"COM1", "DOS device"}, Refused{"com9.txt", "DOS device"},
                    Refused{"LPT1", "DOS device"}, Refused{"LPT3.DOC", "DOS device"},
                    Refused{"CLOCK$", "DOS device"}),
    text_name);

struct Program {
  const char* text;
  bool runs;
};

class ProgramName : public testing::TestWithParam<Program> {};

TEST_P(ProgramName, IsToldByItsExtension) {
  EXPECT_EQ(runs_as_program(GetParam().text), GetParam().runs);
}

// The whole extension has to match, in either case of letters: COMX and CO don't count, nor does
// COM without a dot or EXE before one.
INSTANTIATE_TEST_SUITE_P(Names, ProgramName,
                         testing::Values(Program{"A.COM", true}, Program{"a.exe", true},
                                         Program{"RUN.Bat", true}, Program{"A.TXT", false},
                                         Program{"COM", false}, Program{"A.COMX", false},
                                         Program{"EXE.DOC", false}, Program{"A.CO", false}),
                         text_name);

}  // namespace
}  // namespace mirald::test
