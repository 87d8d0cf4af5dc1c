// The fendrel command at its boundary: bad bytes, bad JSON, long lines, literals out of
// range, arrays with extreme bounds, and output that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_support.h"
#include "test_support.h"

using namespace fendrel;

namespace {

using nlohmann::json;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool Is_valid_utf8(const std::string& text) {
    // Each pass decodes one character at i and steps over it by its own length, so a stray
    // continuation byte is met as a lead byte and refused.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        // The lead byte's high bits give the length: 0xE2 & 0xF0 is 0xE0, so three bytes. A
        // continuation byte such as 0x82 fits no pattern and gets 0.
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // The length is held against the end of the text before the bytes after the lead are read,
        // so a character cut short is refused and not read past.
        if (length == 0 || i + length > text.size()) return false;
        // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = code << 6 | (byte(i + k) & 0x3Fu);
        }
        // Indexed by length: the least code point that needs that many bytes. C0 AF decodes to
        // 0x2F, below 0x80, and so is overlong; ED A0 80 decodes to 0xD800, a surrogate.
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::vector<std::string> Lines_of(const std::string& text) {
    // Blank lines are kept as empty strings and a last line without a newline still counts, while
    // a newline at the very end adds no extra line. The counts the tests compare rest on this.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A request for KXAdd_days with the given first argument: the argument starts at byte 32.
std::string Add_days(const std::string& first) { return "{\"method\":\"KXAdd_days\",\"args\":[" + first + ",1,2]}"; }

// 38 bytes long, answered with the value 2. The byte positions and padded lengths in the tests
// below are worked out from this text, so a change to it moves them.
const std::string Good_line = Add_days("1");

// Each line followed by a good one, so that an answer lost or an end of the run shows.
void Expect_batch_answers(const std::vector<std::pair<std::string, std::string>>& cases, const std::string& options = "") {
    // Cases and good lines alternate, so the answer to case i is at 2 * i and that of the good
    // line after it at 2 * i + 1.
    std::string input;
    for (const auto& [line, reason] : cases) input += line + "\n" + Good_line + "\n";
    Outcome run = Fendrel_line("batch " + options, input);
    // A refused line is reported in its answer, not in the exit status: the run still ends with 0.
    EXPECT_EQ(run.status, 0) << run.err;
    const auto answers = Lines_of(run.out);
    // Stops here on a wrong count, since the loop below indexes the answers by position.
    ASSERT_EQ(answers.size(), 2 * cases.size()) << run.out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [line, reason] = cases[i];
        // Some cases are a million bytes or more, so a failure shows just the first 200.
        const std::string shown = line.substr(0, 200);
        // Checked before parsing, because the parser throws on bad UTF-8 and would hide which case
        // caused it.
        ASSERT_TRUE(Is_valid_utf8(answers[2 * i])) << shown;
        const json answer = json::parse(answers[2 * i]);
        // An empty reason means that the line is accepted as a request. The call itself may still
        // fail in the engine; only a refusal puts "invalid" in the answer.
        if (reason.empty())
            EXPECT_FALSE(answer.contains("invalid")) << shown << "\n" << answers[2 * i];
        else
            EXPECT_EQ(answer.value("invalid", ""), reason) << shown;
        EXPECT_EQ(json::parse(answers[2 * i + 1])["result"]["value"], 2) << "after " << shown;
    }
}

TEST(CliBoundary, BadTextGetsAnAnswerInOurOwnWordsAndTheRunGoesOn) {
    // Positions count bytes from 1 over the whole line. In "ab followed by E2 82 the quote is byte
    // 32, a and b are 33 and 34, and the cut character starts at 35. The unclosed string of 100
    // letters takes 101 bytes after the first 31, and with the 6 bytes that close the request the
    // line ends at 138. The R4 value 3.4028235e38 passes because it rounds to the largest float,
    // while 1e39 does not fit.
    Expect_batch_answers({
        {"\xff", "invalid UTF-8 at byte 1"},
        {Add_days("\"ab\xe2\x82\""), "invalid UTF-8 at byte 35"},
        {Add_days("\"\xed\xa0\x80\""), "invalid UTF-8 at byte 33"},      // a surrogate written as UTF-8
        {Add_days("\"\xc0\xaf\""), "invalid UTF-8 at byte 33"},          // an overlong form
        {Add_days("\"\xf4\x90\x80\x80\""), "invalid UTF-8 at byte 33"},  // above U+10FFFF
        {Add_days("\"\\ud800\""), "not valid JSON at byte 32: unexpected '\"\\ud800\"'"},
        {Add_days("\"\\udc00x\""), "not valid JSON at byte 32: unexpected '\"\\udc00x\"'"},
        {Add_days("\"a\tb\""), "not valid JSON at byte 32: unexpected '\"a\\x09b\"'"},  // a control character escaped
        {"not json", "not valid JSON at byte 1: unexpected 'not'"},
        {"[true false]", "not valid JSON at byte 7: unexpected 'false'"},
        {Good_line + "x", "not valid JSON at byte 39: unexpected 'x'"},
        {Add_days("1e999"), "number too large for a double at byte 32: 1e999"},
        {Add_days("-1e999"), "number too large for a double at byte 32: -1e999"},
        {"{\"method\":\"KXAdd_days\"", "not valid JSON after byte 22: the line ends before the value is complete"},
        {Add_days(std::string("\"").append(100, 'a')), "not valid JSON after byte 138: the line ends before the value is complete"},
        {Add_days(std::string(100, 'x')), "not valid JSON at byte 32: unexpected '" + std::string(24, 'x') + "...'"},
        {Add_days(std::string(70, '[') + std::string(70, ']')), "request nested too deeply"},
        {Add_days("{\"vt\":\"R4\",\"value\":1e39}"), "R4 value out of range"},
        {Add_days("\"\\ud83d\\ude00 \xc3\xa9\""), ""},  // a surrogate pair and a 2-byte character
        {Add_days("{\"vt\":\"R4\",\"value\":3.4028235e38}"), ""},
    });
}

// Every line gets its answer in its place, a blank one too, so that answers are matched to
// requests by position.
TEST(CliBoundary, BlankLinesAreAnsweredInTheirPlace) {
    Expect_batch_answers({{"", "empty line"}, {" \t", "empty line"}, {"\r", "empty line"}});
    // Five lines: two blank, a good one, a lone carriage return, and a good one without a newline
    // at its end, which must be answered too.
    const Outcome run = Fendrel_line("batch", "\n\n" + Good_line + "\n\r\n" + Good_line);
    const auto answers = Lines_of(run.out);
    ASSERT_EQ(answers.size(), 5u) << run.out;
    EXPECT_EQ(json::parse(answers[2])["result"]["value"], 2);
    EXPECT_EQ(json::parse(answers[3])["invalid"], "empty line");
    EXPECT_EQ(json::parse(answers[4])["result"]["value"], 2);
}

// A message that quotes input never passes a control character or a byte of no character
// to the terminal, and quotes no more than 80 characters of it.
TEST(CliBoundary, MessagesQuoteInputEscapedAndShort) {
    // Reasons in batch answers are JSON strings, so the backslash of an escape is doubled there.
    // The literal with \x9b is split in two because a hex escape would otherwise take in the 2
    // after it. The long argument is 201 characters, of which the bracket and 79 digits make the
    // 80 that are quoted.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string message;  // on standard error, or in the output's reason
    } cases[] = {
        {{"portfolio", "-"}, "id,\x1b[2J\x1b]0;title\x07x\n", "unknown column \\x1b[2J\\x1b]0;title\\x07x"},
        {{"portfolio", "-"}, "id,\xff\xfe\n", "unknown column \\xff\\xfe"},
        {{"portfolio", "-"}, "id,settlement\nA,\"2001\x1b[1m\"\n", "bad literal '2001\\x1b[1m'"},
        {{"call", "KXAddmonth", "\x1b[31m"}, "", "bad literal '\\x1b[31m'"},
        {{"call", "KX\xc2\x9b" "2J"}, "", "unknown method KX\\u009b2J"},
        {{"batch"}, "{\"method\":\"KXAddmonth\",\"named\":{\"x\\rmonths\":1}}\n", "no parameter named x\\\\x0dmonths"},
        {{"call", "KXAddmonth", std::string("[").append(200, '1')}, "",
         std::string("bad literal '[").append(79, '1').append("...': ")},
        {{"batch"}, "{\"method\":\"KX\\u001b[2J\"}\n", "unknown method KX\\\\x1b[2J"},
    };
    for (const auto& c : cases) {
        const Outcome run = Fendrel(c.args, c.input);
        // Batch gives its reasons on standard output and the other commands on standard error, so
        // both are searched as one text.
        const std::string shown = run.err + run.out;
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // fail the comparison with 0x20.
        for (const char byte : shown)
            EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f)) << shown;
        // Catches a raw 0xff that the loop above lets through. U+009B is valid UTF-8 and passes
        // both checks, so for that case only the message comparison proves the escape.
        EXPECT_TRUE(Is_valid_utf8(shown)) << shown;
    }
}

TEST(CliBoundary, StringsComeBackAsTheyWentIn) {
    // Characters of two, three and four bytes, then the quote and backslash that JSON must escape,
    // and DEL.
    const std::string text = "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \"quoted\" back\\slash \x7f";
    Outcome run = Fendrel({"batch"}, "{\"method\":\"KXNumber_of_days\",\"args\":[" + json(text).dump() + ",1,2]}\n");
    ASSERT_TRUE(Is_valid_utf8(run.out));
    EXPECT_EQ(json::parse(run.out)["args"][0]["value"], text);
    // The same text as a command line literal: the str: prefix makes it a string, so its quotes
    // and backslash are plain characters here and not JSON syntax.
    auto literal = Json_call({"KXNumber_of_days", "str:" + text, "1", "2"});
    EXPECT_EQ(literal["args"][0]["value"], text);
}

TEST(CliBoundary, LinesOverTheLimitAreRefusedUnread) {
    const std::string limit = "--max-line-bytes 64";
    // The closing brace is cut off so that a "pad" member can be added; a request with this extra
    // member is still accepted.
    const std::string padded = Good_line.substr(0, Good_line.size() - 1) + ",\"pad\":\"";
    // The head is 45 bytes and the tail 2, so a length of 64 takes 17 letters. n must be at least
    // 47, or the unsigned subtraction wraps.
    const auto of_length = [&](std::size_t n) { return padded + std::string(n - padded.size() - 2, 'a') + "\"}"; };
    // The limit is inclusive and leaves out the newline: 64 bytes pass and 65 do not. The good
    // lines between, at 38 bytes, show that reading picks up again right after a refused line.
    Expect_batch_answers({
                             {of_length(64), ""},
                             {of_length(65), "line longer than 64 bytes"},
                             {of_length(1000000), "line longer than 64 bytes"},
                         },
                         limit);
    // A line over the limit that the input ends without a newline still gets its refusal.
    Outcome last = Fendrel_line("batch " + limit, Good_line + "\n" + of_length(200));
    EXPECT_EQ(Lines_of(last.out).size(), 2u) << last.out;
    EXPECT_EQ(json::parse(Lines_of(last.out).back())["invalid"], "line longer than 64 bytes");
}

TEST(CliBoundary, TheDefaultLimitIsSixteenMebibytes) {
    // 16 * 1048576 = 16777216, the number the refusal names.
    const std::size_t limit = std::size_t{16} << 20;
    const std::string head = Good_line.substr(0, Good_line.size() - 1) + ",\"pad\":\"";
    const std::string at_limit = head + std::string(limit - head.size() - 2, 'a') + "\"}";
    // One space after the request is harmless to JSON, so the second line can only be refused for
    // its length.
    Expect_batch_answers({{at_limit, ""}, {at_limit + " ", "line longer than 16777216 bytes"}});
}

TEST(CliBoundary, BadBatchOptionsAreUsageErrors) {
    // A missing value, zero, a negative, an exponent, a word, an unknown option and a stray
    // argument.
    for (const std::string options : {"--max-line-bytes", "--max-line-bytes 0", "--max-line-bytes -5",
                                      "--max-line-bytes 1e3", "--max-line-bytes x", "--other 5", "extra"}) {
        Outcome run = Fendrel_line("batch " + options, Good_line + "\n");
        EXPECT_EQ(run.status, 2) << options;
        // The input holds a good request, so empty output shows that the options are checked
        // before a line is answered.
        EXPECT_EQ(run.out, "") << options;
        EXPECT_NE(run.err.find("fendrel: "), std::string::npos) << options;
    }
}

TEST(CliBoundary, LiteralsOutOfRangeOrNotUtf8AreUsageErrors) {
    // Numbers with no finite value in their type, also inside a list; times just past the last
    // hour, minute or second, or with signs or one-digit hours; a day not in the calendar; and
    // broken UTF-8 in quoted, str: and list form.
    for (const std::string literal :
         {"1e999", "-1e999", "r8:1e999", "r8:-1e999", "r4:1e39", "r4:-3.5e38", "date:1e999", "date:nan", "date:inf",
          "date:-inf", "r8:nan", "[1, 1e999]", "2001-03-01T-1:-5", "2001-03-01T01:05:-0", "2001-03-01T24:00",
          "2001-03-01T12:60", "2001-03-01T12:00:60", "2001-03-01T+1:05", "2001-03-01T1:05", "2001-02-30",
          "\"\xff\"", "str:a\xc3", "str:\xed\xa0\x80", "\"\xc0\xaf\"", "[\"\xf4\x90\x80\x80\"]"}) {
        Outcome run = Fendrel({"call", "KXNumber_of_days", literal, "1", "2"});
        EXPECT_EQ(run.status, 2) << literal;
        // Status 2 stands for other usage errors too, so the message must show that the literal
        // was the cause.
        EXPECT_NE(run.err.find("bad literal"), std::string::npos) << literal << ": " << run.err;
    }
}

TEST(CliBoundary, LiteralsAtTheEdgesOfTheirRanges) {
    const struct Case {
        std::string literal;
        std::string parsed;
    } cases[] = {
        {"1e308", R"({"vt":"R8","value":1e308})"},
        {"1e-999", R"({"vt":"R8","value":0.0})"},
        {"r4:3.4028235e38", R"({"vt":"R4","value":3.4028234663852886e38})"},
        {"r4:-3.4028235e38", R"({"vt":"R4","value":-3.4028234663852886e38})"},
        {"2001-03-01T23:59:59", R"({"vt":"Date","value":36951.99998842592,"text":"2001-03-01T23:59:59"})"},
        {"2001-03-01 12:30", R"({"vt":"Date","value":36951.520833333336,"text":"2001-03-01T12:30:00"})"},
        {"date:-657434", R"({"vt":"Date","value":-657434,"text":"0100-01-01"})"},
        {"str:\xf4\x8f\xbf\xbf", R"({"vt":"String","value":"\udbff\udfff"})"},
    };
    for (const auto& c : cases) {
        Outcome run = Fendrel({"call", "--json", "KXNumber_of_days", c.literal, "1", "2"});
        // Some of these values are no use to the method, so the call may fail with 1. What counts
        // is that the literal was accepted and is shown in "args".
        ASSERT_TRUE(run.status == 0 || run.status == 1) << c.literal << run.err;
        EXPECT_EQ(json::parse(run.out)["args"][0], json::parse(c.parsed)) << c.literal;
    }
}

TEST(CliBoundary, ArraysWithBoundsAtTheEdgesOfThirtyTwoBits) {
    const std::string mismatch = "array value does not match its bounds";
    // Builds the array as text, so that bounds beyond 32 bits can be written. Several dimensions
    // are given as comma-separated lists.
    const auto array = [](const std::string& lower, const std::string& upper, const std::string& value) {
        return R"({"vt":"Array","lbound":[)" + lower + R"(],"ubound":[)" + upper + R"(],"value":)" + value + "}";
    };
    // A span from -2147483648 to 2147483647 has 2^32 elements, which is 0 in 32-bit arithmetic and
    // would then match an empty value; 65536 * 65536 comes to the same, and two full spans make
    // 2^64, which is 0 in 64 bits too. The accepted cases put one or two elements at either end of
    // the range. In the last one the first dimension, 1 to 0, is empty, so the value is []
    // whatever the second holds.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {array("1,-2147483648", "3,2147483647", "[[],[],[]]"), mismatch},
        {array("-2147483648", "2147483647", "[]"), mismatch},
        {array("-2147483648,-2147483648", "2147483647,2147483647", "[]"), mismatch},
        {array("0,0", "65535,65535", "[]"), mismatch},
        {array("1", "16777217", "[1]"), mismatch},
        {array("1", "2147483648", "[]"), "ubound value out of range"},
        {array("-2147483649", "0", "[]"), "lbound value out of range"},
        {array("2147483647", "2147483647", R"([{"vt":"I2","value":1}])"), ""},
        {array("-2147483648", "-2147483648", R"([{"vt":"I2","value":1}])"), ""},
        {array("2147483646,-2147483648", "2147483647,-2147483647",
               R"([[{"vt":"I2","value":1},{"vt":"I2","value":2}],[{"vt":"I2","value":3},{"vt":"I2","value":4}]])"),
         ""},
        {array("1,1", "0,2147483647", "[]"), ""},
    };
    std::string input;
    for (const auto& c : cases) input += "{\"method\":\"KXNumber_of_days\",\"args\":[" + c.first + ",1,2]}\n";
    Outcome run = Fendrel({"batch"}, input);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto answers = Lines_of(run.out);
    ASSERT_EQ(answers.size(), cases.size()) << run.out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const json answer = json::parse(answers[i]);
        if (cases[i].second.empty())
            EXPECT_EQ(answer["args"][0], json::parse(cases[i].first)) << cases[i].first;
        else
            EXPECT_EQ(answer.value("invalid", ""), cases[i].second) << cases[i].first;
    }
}

TEST(CliBoundary, OutputThatCannotBeWrittenIsAnError) {
    // A write to /dev/full fails with "no space left". Status 3 is due wherever there was
    // something to write, refusals included: the 38-byte line against a limit of 10 still produces
    // an answer.
    const struct Case {
        std::string command;
        std::string input;
        int status;
    } cases[] = {
        {"methods", "", 3},
        {"call KXNumber_of_days 2001-03-01 2001-02-01 2", "", 3},
        {"call --json KXNumber_of_days 2001-03-01 2001-02-01 2", "", 3},
        {"call Cashflow " + Shell_words(Bond_arguments({"btype=1"})), "", 3},
        {"batch", Good_line + "\n" + Good_line + "\n", 3},
        {"batch", "not json\n", 3},
        {"batch --max-line-bytes 10", Good_line + "\n", 3},
        {"call KXNumber_of_days 2093-01-01 2001-01-01 2", "", 1},  // fails and writes nothing
        {"batch", "", 0},                                           // no answer to write
    };
    // Compared whole, so two lost answers in one batch still give a single message.
    const std::string full = "fendrel: cannot write the output: No space left on device\n";
    for (const auto& c : cases) {
        Outcome run = Fendrel_line(c.command + " >/dev/full", c.input);
        EXPECT_EQ(run.status, c.status) << c.command;
        if (c.status == 3) {
            EXPECT_EQ(run.err, full) << c.command;
        }
    }
}

TEST(CliBoundary, InputThatCannotBeReadIsAnError) {
    // The process number keeps test processes that run at the same time from sharing the file.
    const std::string err_path = testing::TempDir() + "fendrel_read_" + std::to_string(getpid()) + ".err";
    // The shell can open the directory / for reading, so the command starts normally and the
    // failure comes at its first read.
    const std::string command = std::string(FENDREL_BINARY) + " batch </ 2>" + err_path;
    // std::system returns a wait status, from which the exit code must be taken before it can be
    // compared.
    EXPECT_EQ(Exit_status(std::system(command.c_str())), 3);
    EXPECT_EQ(Read_file(err_path), "fendrel: cannot read the input: Is a directory\n");
    std::remove(err_path.c_str());
}

}  // namespace
