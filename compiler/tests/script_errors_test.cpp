// Diagnostics of the voice script: each row is a script and the exact console text of pass 1
// (after the pass banner) up to the final count. Catches wrong message texts, wrong lines,
// wrong "expecting" lists and errors counted twice or not at all.
#include <gtest/gtest.h>

#include "test_support.h"

namespace qv7::test {
namespace {

// Feeds small faulty scripts to the compiler and compares the console text after the pass 1 banner
// byte for byte. The rows of kErrorRows drive one parameterized test: it compiles the script in a
// fresh scratch folder, then checks the text, the exit code and the empty output. Failed builds
// the closing count, so a row spells out its messages and how many of them are counted.
struct ErrorRow {
  const char* name;
  // Line numbers in the messages count from 1 at the start of this text, so the leading newline in
  // UnknownSectionKeyword moves its error to Line2.
  std::string script;
  std::string expected;  // console after "=<< PASS 1 >>==\n"
  // These follow the script and output paths, so the first one is what %3 reads: without it the
  // row expects "Need cmd line parameter input", with "12x" it expects "Invalid number input".
  std::vector<std::string> extra_arguments = {};
};

// The given lines already end in a newline, so the one added here makes a blank line before the
// count. The plural "Errors" and the space after it are part of the text even for a count of 1.
std::string Failed(const std::string& lines, int count) {
  return lines + "\nComplete with " + std::to_string(count) + " Errors \n\n";
}

class ScriptErrors : public testing::TestWithParam<ErrorRow> {};

TEST_P(ScriptErrors, PrintsExactMessagesAndFailsTheRun) {
  // A new folder for each row keeps the output of one run from reaching the emptiness check of
  // another.
  ScratchFolder folder;
  RunResult result = folder.Compile(GetParam().script, GetParam().extra_arguments);
  // If the banner is missing, AfterBanner returns the whole console, so a run that stops early
  // fails here with its full text shown.
  EXPECT_EQ(AfterBanner(result.console), GetParam().expected);
  // The compiler runs inside the test process, so the negative value arrives unchanged; as a
  // process exit status it would show up as 253 on POSIX.
  EXPECT_EQ(result.exit_code, -3);
  // ReadFile gives an empty vector for a missing file too, so this accepts both no output file and
  // one of zero length.
  EXPECT_TRUE(result.output.empty()) << "a failed pass 1 must leave the output empty";
}

// A syntax error prints two lines, the parser's message and the "*Error" line, but counts once:
// EveryErrorLineReported expects six lines and a count of 3. The other errors print one line.
// Limits are tested just outside the range, as with sections 0 and 1024, or a search of 1024 + S
// with S = 1, which makes 1025.
const ErrorRow kErrorRows[] = {
    {"CpuNeedsString", ".Global $CPU = 5\n",
     Failed("syntax error, unexpected T_NUM, expecting T_PARM_LITERAL or T_LITERAL\n"
            "*Error Line1: Syntax Error.\n",
            1)},
    {"UnknownSectionKeyword", "\n.Section[1] $Foo = 1\n",
     Failed("syntax error, unexpected '$', expecting T_EDGE or T_HOLD or T_RETRG or T_GROUPS\n"
            "*Error Line2: Syntax Error.\n",
            1)},
    {"TooManyFollowersListNone", ".Define X = 5 6\n",
     Failed("syntax error, unexpected T_NUM\n*Error Line1: Syntax Error.\n", 1)},
    {"LineStartingWithOperator", "= 5\n.Define X = 1\n",
     Failed("syntax error, unexpected T_NUM\n*Error Line1: Syntax Error.\n", 1)},
    {"OperatorAloneReportsLineEnd", "=\n",
     Failed("syntax error, unexpected '\\n'\n*Error Line1: Syntax Error.\n", 1)},
    {"HashIsUndefined", ".Define X = #\n",
     Failed("syntax error, unexpected $undefined\n*Error Line1: Syntax Error.\n", 1)},
    {"LineStartingWithNameFails", "foo = 1\n.Define Foo = 1\n",
     Failed("syntax error, unexpected T_USR_VAR\n*Error Line1: Syntax Error.\n", 1)},
    {"LineStartingWithHashFails", "# note\n",
     Failed("syntax error, unexpected $undefined\n*Error Line1: Syntax Error.\n", 1)},
    {"EveryErrorLineReported", ".Define A = 5 6\n= 1\n.Global $CPU = 5\n",
     Failed("syntax error, unexpected T_NUM\n*Error Line1: Syntax Error.\n"
            "syntax error, unexpected T_NUM\n*Error Line2: Syntax Error.\n"
            "syntax error, unexpected T_NUM, expecting T_PARM_LITERAL or T_LITERAL\n"
            "*Error Line3: Syntax Error.\n",
            3)},
    {"BinaryNeedsBinaryDigits", ".Define X = 12b\n",
     Failed("syntax error, unexpected T_USR_VAR\n*Error Line1: Syntax Error.\n", 1)},
    {"ConstRedefinedKeepsOld", ".define fs = 8000\n.DEFINE Fs = 1\n",
     Failed("*Error Line2: Const <Fs> Redefined.\n", 1)},
    {"ConstUsedBeforeDefinition", ".Define A = B\n.Define B = 1\n",
     Failed("*Error Line1: Const <B> Undefined.\n", 1)},
    {"HexNeedsLeadingDigit", ".Global $Offset = A00h\n",
     Failed("*Error Line1: Const <A00h> Undefined.\n", 1)},
    {"SectionZero", ".Section[0] $Edge = \"Yes\"\n",
     Failed("*Error Line1: Invalid Sector number .\n", 1)},
    {"Section1024", ".Section[1024] $Edge = \"Yes\"\n",
     Failed("*Error Line1: Invalid Sector number .\n", 1)},
    {"AttributeNeedsYesOrNo", ".Section[2] $Hold = \"maybe\"\n",
     Failed("*Error Line1: Only \"yes\" or \"no\" is valid option .\n", 1)},
    {"RampNeedsYesOrNo", ".Global $RampEn = \"Y\"\n",
     Failed("*Error Line1: Only \"yes\" or \"no\" is valid option .\n", 1)},
    {"GroupOfUnknownVoice", ".Section[1] $Groups = I0001 (8000) :1\n",
     Failed("*Error Line1: Group <I0001> Undefined.\n", 1)},
    {"GroupNamesVoiceNotConstant", ".Define FS = 1\n.Section[1] $Groups = V1 (FS) :0\n",
     Failed("*Error Line2: Group <V1> Undefined.\n", 1)},
    {"UnknownCpu", ".Global $CPU = \"eVox5\"\n", Failed("*Error Line1: Unknow CPU Type.\n", 1)},
    {"CpuFromMissingArgument", ".Global $CPU = $3\n",
     Failed("*Error Line1: Unknow CPU Type.\n", 1)},
    {"EncoderBits", ".Global $Encoder = 4 \"EQ01\" 26\n",
     Failed("*Error Line1: Invalid Encoder bits.\n", 1)},
    {"EncoderAlgorithm", ".Global $Encoder = 5 \"EQ02\" 26\n",
     Failed("*Error Line1: Invalid Encoder Algorithm.\n", 1)},
    {"EncoderParameterMustBePositive", ".Global $Encoder = 5 \"EQ01\" 0\n",
     Failed("*Error Line1: Invalid Encoder Parameter.\n", 1)},
    {"GrpAdrRange", ".Global $GrpAdr = 5\n", Failed("*Error Line1: Invalid GrpAdr.\n", 1)},
    {"SearchAboveTheStateCount", ".Define S = 1\n.Global $Search = 1024 + S\n",
     Failed("*Error Line2: Invalid Search (0 to 1024 states).\n", 1)},
    {"SearchNegative", ".Global $Search = -1\n",
     Failed("*Error Line1: Invalid Search (0 to 1024 states).\n", 1)},
    {"SearchNeedsEquals", ".Global $Search 16\n",
     Failed("syntax error, unexpected T_NUM, expecting '='\n*Error Line1: Syntax Error.\n", 1)},
    {"SearchNeedsNumber", ".Global $Search = \"64\"\n",
     Failed("syntax error, unexpected T_LITERAL\n*Error Line1: Syntax Error.\n", 1)},
    {"SearchOutsideGlobal", "$Search = 16\n",
     Failed("syntax error, unexpected '='\n*Error Line1: Syntax Error.\n", 1)},
    {"SearchInSection", ".Section[1] $Search = 16\n",
     Failed("syntax error, unexpected T_SEARCH, expecting T_EDGE or T_HOLD or T_RETRG or T_GROUPS\n"
            "*Error Line1: Syntax Error.\n",
            1)},
    {"MissingParameter", ".Define X = %3\n",
     Failed("*Error Line1: Need cmd line parameter input.\n", 1)},
    {"ParameterNotANumber",
     ".Define X = %3\n",
     Failed("*Error Line1: Invalid number input .\n", 1),
     {"12x"}},
    {"EmptyParameterNotANumber",
     ".Define X = %3\n",
     Failed("*Error Line1: Invalid number input .\n", 1),
     {""}},
    {"DivisionByZeroValue", ".Define Z = 0\n.Define X = 4 / Z\n",
     Failed("*Error Line2: Invalid number input .\n", 1)},
    {"SilenceRedefined", ".Silence A = 1\n.Silence a = 2\n",
     Failed("*Error Line2: voice Redefined.\n", 1)},
    {"WaveFileMissing", ".PCM V = \"no-such.wav\"\n",
     Failed("*Error Line1: file <\"no-such.wav\"> open error .\n", 1)},
    {"RateZero", ".Silence S = 1\n.Section[1] $Groups = S (0) :0\n",
     Failed("*Error Line2: Invalid number input .\n", 1)},
};

INSTANTIATE_TEST_SUITE_P(Rows, ScriptErrors, testing::ValuesIn(kErrorRows),
                         [](const testing::TestParamInfo<ErrorRow>& info) {
                           // The row name becomes the last part of the test name, so it must be
                           // unique in the table and made of letters and digits; GoogleTest
                           // refuses duplicates.
                           return info.param.name;
                         });

}  // namespace
}  // namespace qv7::test
