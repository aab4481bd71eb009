#include "app/messages.h"

#include <iconv.h>
#include <locale.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/built_locales.h"
#include "tests/support/cp932.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_executable.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::ToCp932;

struct NamedMessage {
  const char* name;
  const char* stored;
  const char* utf8;
};

const NamedMessage JapaneseMessages[] = {
    {"MessageMissingParameters", MessageMissingParameters, "パラメータNG。入力、出力指定不足。"},
    {"MessageMissingInputOrOutput", MessageMissingInputOrOutput, "パラメータNG。入力、出力指定不足。02。"},
    {"MessageCapacityOver", MessageCapacityOver, "ＱＲコードの容量をオーバーしています。"},
    {"MessageSaveFailed", MessageSaveFailed, "ファイル保存に失敗しました。"},
    {"MessageClipboardOver", MessageClipboardOver, "クリップボード文字数over \n"},
    {"MessageNotEnoughMemory", MessageNotEnoughMemory, "%dバイトのテキストにはメモリが足りません \n"},
    {"NoticeScreenCut", NoticeScreenCut, "パームトップの画面640x200では画像が切れます。/S%d以下なら全体が収まります。\n"},
    {"NoticeTerminalTooSmall", NoticeTerminalTooSmall,
     "QRコードの表示には%d桁×%d行以上の端末が必要です。ウィンドウを広げるか文字を小さくしてください。\n"},
    {"PromptKeyEndsRun", PromptKeyEndsRun, "何かキーを押すと終了します。\n"},
    {"NoticeNoTerminal", NoticeNoTerminal, "制御端末がないため、画面を表示せず、キーも待ちません。\n"},
    {"PreviewDarkModule", PreviewDarkModule, "■"},
};

TEST(Messages, JapaneseTextsAreTheirCp932Bytes) {
  for (const NamedMessage& m : JapaneseMessages) EXPECT_EQ(m.stored, ToCp932(m.utf8)) << m.name;
}

// The conversion letters of a printf format, in order ("dd" for "%d x %d").
std::string Conversions(const char* format) {
  std::string found;
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%' || p[1] == 0) continue;
    found += *++p;
  }
  return found;
}

// An English twin takes the same values in the same order, is ASCII and ends
// as its Japanese text does.
TEST(Messages, EnglishTwinsMatchTheirJapaneseTexts) {
  const struct {
    const char* name;
    const char* japanese;
    const char* english;
  } twins[] = {
      {"NoticeScreenCut", NoticeScreenCut, NoticeScreenCutEnglish},
      {"NoticeTerminalTooSmall", NoticeTerminalTooSmall, NoticeTerminalTooSmallEnglish},
      {"PromptKeyEndsRun", PromptKeyEndsRun, PromptKeyEndsRunEnglish},
      {"NoticeNoTerminal", NoticeNoTerminal, NoticeNoTerminalEnglish},
  };
  for (const auto& t : twins) {
    EXPECT_EQ(Conversions(t.english), Conversions(t.japanese)) << t.name;
    for (const char* p = t.english; *p != 0; ++p) EXPECT_LT(static_cast<unsigned char>(*p), 0x80) << t.name;
    const std::string japanese = t.japanese;
    const std::string english = t.english;
    EXPECT_EQ(english.back(), japanese.back()) << t.name;
    EXPECT_EQ(std::count(english.begin(), english.end(), '\n'), 1) << t.name << ": one line";
  }
}

const char* const UsageUtf8[UsageLineCount] = {
    "TARVO DOS/HP200LX用QRコード作成ツール v14 \n",
    " 入力指定 \n",
    "  /ITzzzzzz エンコードするテキストを直指定。\n",
    "  /IFyy.txt テキスト指定の代わりにファイルを指定。\n",
    "  /IB       HP200LX専用 クリップボードデータ(TEXT:１行)を取り込む。 \n",
    "  /IG       HP200LX専用 クリップボードデータ(GLEDBIN：複数行)を取り込む。\n",
    " 出力指定 \n",
    "  /OFxx.bmp 出力ビットマップファイル名を指定。\n",
    "  /OC       HP200LX用 CGA画面にBMP表示する。 \n",
    " その他 \n",
    "  /KA       携帯電話メール起動タグ埋込み。AU向け。    \n",
    "  /KD       携帯電話メール起動タグ埋込み。DoCoMo向け。動作未確認 \n",
    "  /R        白黒反転表示 \n",
    "  /Sn       モジュールサイズ指定。n=1～20、デフォルト=4\n",
    "  /Ln       誤り訂正レベル指定。n=0(L), 1(M). 2(Q), 3(H)、デフォルト=1\n",
    "  /Vn       型番指定。n=1～40、省略時は自動選択。\n",
    "  /E(y/n)   指定型番から溢れた場合、自動で大きな型番を選択する。デフォルト=y\n",
    "  /Mn       マスキングパターン番号を指定します。n=0～7、省略時は自動選択。\n",
    "HP-200LXでのコマンド例：>TARVO /IG /OC /R \n"};

TEST(Messages, UsageLinesAreTheirCp932Bytes) {
  for (int i = 0; i < UsageLineCount; ++i) EXPECT_EQ(UsageLines[i], ToCp932(UsageUtf8[i])) << "line " << i + 1;
}

// 表示 is 95 5C 8E A6; its trail byte 5Ch reads as an ASCII backslash and is easily lost.
TEST(Messages, UsageSaysDisplayInLines9And13) {
  const std::string display = "\x95\x5c\x8e\xa6";
  for (int line : {9, 13}) {
    EXPECT_NE(std::string(UsageLines[line - 1]).find(display), std::string::npos) << "line " << line;
  }
}

const char* const ReleaseHistoryUtf8[ReleaseHistoryLineCount] = {
    "TARVO プロジェクト作成 QRコード作成ツール 改版履歴\n",
    "    2003/02/11 v2  /IF でファイルからテキストを読込み。\n",
    "    2003/03/02 v3  誤り訂正レベル指定 /L を追加。\n",
    "                   初期値は M。\n",
    "    2003/04/20 v4  型番指定 /V と自動拡張 /E を追加。\n",
    "                   型番の自動選択を高速化。\n",
    "    2003/06/08 v5  漢字モードに対応。\n",
    "                   Shift_JIS の２バイト文字をまとめて符号化。\n",
    "    2003/07/27 v6  英数字モードと数字モードの混在に対応。\n",
    "    2003/09/14 v7  マスキングパターン指定 /M を追加。\n",
    "    2003/11/02 v8  /OC で CGA 画面に表示。\n",
    "                   表示後はキー入力を待つ。\n",
    "    2004/01/18 v9  白黒反転 /R を追加。\n",
    "    2004/03/07 v10 モジュールサイズ指定 /S を追加。\n",
    "                   デフォルトは４ピクセル。\n",
    "    2004/05/23 v11 携帯電話メール起動タグ /KA /KD を追加。\n",
    "                   AU 向けは改行を空白に置換。\n",
    "    2004/08/01 v12 HP200LX クリップボード /IB /IG に対応。\n",
    "                   取込みは 2048 バイトまで。\n",
    "    2004/10/17 v13 BMP 出力を 4096 バイト単位の書込みに変更。\n",
    "                   書込み失敗時はファイルを削除。\n",
    "    2005/01/09 v14 型番 39, 40 を出力対象外として明示。\n",
    "                   デバッグ表示 /D を整理。\n",
    "                   \n"};

TEST(Messages, ReleaseHistoryLinesAreTheirCp932Bytes) {
  for (int i = 0; i < ReleaseHistoryLineCount; ++i) {
    EXPECT_EQ(ReleaseHistoryLines[i], ToCp932(ReleaseHistoryUtf8[i])) << "line " << i + 1;
  }
}

bool StartsWithDate(const std::string& line) {
  if (line.size() < 15 || line.compare(0, 4, "    ") != 0) return false;
  for (int i : {4, 5, 6, 7, 9, 10, 12, 13}) {
    if (line[static_cast<size_t>(i)] < '0' || line[static_cast<size_t>(i)] > '9') return false;
  }
  return line[8] == '/' && line[11] == '/' && line[14] == ' ';
}

// An author line, 13 dated lines and 9 continuation lines, then 19 spaces.
TEST(Messages, ReleaseHistoryHasItsShape) {
  EXPECT_NE(std::string(ReleaseHistoryLines[0]).find("TARVO"), std::string::npos);
  int dated = 0;
  int continued = 0;
  for (int i = 1; i < ReleaseHistoryLineCount - 1; ++i) {
    const std::string line = ReleaseHistoryLines[i];
    if (StartsWithDate(line)) {
      ++dated;
    } else if (line.compare(0, 19, std::string(19, ' ')) == 0 && line[19] != ' ') {
      ++continued;
    }
  }
  EXPECT_EQ(dated, 13);
  EXPECT_EQ(continued, 9);
  EXPECT_EQ(std::string(ReleaseHistoryLines[ReleaseHistoryLineCount - 1]), std::string(19, ' ') + "\n");
}

// Every byte reads the same in ASCII, UTF-8 and code page 932: printable
// ASCII and the line feed, but not the backslash and the tilde, which code
// page 932 shows as a yen sign and an overline.
bool IsPlainAscii(const std::string& text) {
  for (const char c : text) {
    if (c != '\n' && (c < 0x20 || c > 0x7E || c == '\\' || c == '~')) return false;
  }
  return true;
}

bool HasNonAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The printf conversions of a format, in order.
std::string Conversions(const std::string& format) {
  std::string found;
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] == '%') found += format.substr(i, 2);
  }
  return found;
}

TEST(MessageTwins, EachIsAJapaneseMessageWithAPlainEnglishOne) {
  ASSERT_GT(MessageTwinCount, 0);
  for (int16_t i = 0; i < MessageTwinCount; ++i) {
    const MessageTwin& twin = MessageTwins[i];
    const std::string japanese = twin.japanese;
    const std::string english = twin.english;
    EXPECT_TRUE(HasNonAscii(japanese)) << english;
    EXPECT_TRUE(IsPlainAscii(english)) << english;
    // The English twin of a file not written names the file and the reason.
    const std::string conversions = twin.japanese == MessageSaveFailed ? "%s%s" : Conversions(japanese);
    EXPECT_EQ(Conversions(english), conversions) << english;
    // A line the Japanese text ends, the English one ends too, with the
    // space before the line feed where the Japanese has it.
    ASSERT_FALSE(english.empty());
    if (japanese.back() == '\n') {
      EXPECT_EQ(english.back(), '\n') << english;
      EXPECT_EQ(japanese.size() >= 2 && japanese[japanese.size() - 2] == ' ',
                english.size() >= 2 && english[english.size() - 2] == ' ')
          << "ends with a space before the line feed like its twin: " << english;
    }
    int rows = 0;
    for (int16_t k = 0; k < MessageTwinCount; ++k) rows += MessageTwins[k].japanese == twin.japanese ? 1 : 0;
    EXPECT_EQ(rows, 1) << english;
  }
}

TEST(MessageTwins, EveryMessageOfTheRunHasItsTwin) {
  const struct {
    const char* name;
    const char* japanese;
    const char* english;
  } messages[] = {
      {"MissingParameters", MessageMissingParameters, MessageMissingParametersEnglish},
      {"MissingInputOrOutput", MessageMissingInputOrOutput, MessageMissingInputOrOutputEnglish},
      {"CapacityOver", MessageCapacityOver, MessageCapacityOverEnglish},
      {"SaveFailed", MessageSaveFailed, MessageSaveFailedEnglish},
      {"ClipboardOver", MessageClipboardOver, MessageClipboardOverEnglish},
      {"NotEnoughMemory", MessageNotEnoughMemory, MessageNotEnoughMemoryEnglish},
      {"ScreenCut", NoticeScreenCut, NoticeScreenCutEnglish},
  };
  for (const auto& m : messages) {
    // Unlike the Japanese ones, the English messages end their line.
    EXPECT_EQ(std::string(m.english).back(), '\n') << m.name;
    EXPECT_EQ(InLanguage(UserLanguage::English, m.japanese), m.english) << m.name;
    EXPECT_EQ(InLanguage(UserLanguage::Japanese, m.japanese), m.japanese) << m.name;
  }
}

// The trace lines, the preview, the release history and the English
// diagnostics are the same in both languages.
TEST(MessageTwins, TextsWithoutTwinStayAsTheyAre) {
  const char* const same[] = {DiagnosticErrorCapacity, DiagnosticMatrixSizeOver, DiagnosticBitmapError,
                              DiagnosticCantOpen,      DiagnosticFileTotalSizeOver, TraceMain01a,
                              TraceCheckCommandlineParam, TraceSaveImage03, PreviewDarkModule,
                              ReleaseHistoryLines[0],  VersionLine};
  for (const char* text : same) EXPECT_EQ(InLanguage(UserLanguage::English, text), text) << text;
}

// The English usage describes the Linux program: every option of the
// program's own usage, the clipboard and the terminal as Linux has them, the
// versions a symbol may have, the requests and the exit statuses.
TEST(UsageLinesEnglish, DescribeTheLinuxProgram) {
  std::string all;
  for (const char* line : UsageLinesEnglish) {
    const std::string text = line;
    EXPECT_TRUE(IsPlainAscii(text)) << text;
    EXPECT_EQ(text.back(), '\n') << text;
    EXPECT_LE(text.size(), 81u) << "wider than 80 columns: " << text;
    all += text;
  }
  for (const char* option : {"/IT", "/IF", "/IB", "/IG", "/OF", "/OC", "/KA", "/KD", "/R ", "/Sn", "/Ln", "/Vn",
                             "/EN", "/EY", "/Mn", "--help", "--version", "clipboard", "terminal", "1 to 38",
                             "without a space", "Exit status: 0", "tarvo /ITHello /OFhello.bmp", "tarvo /IF"}) {
    EXPECT_NE(all.find(option), std::string::npos) << option;
  }
  for (const char* stale : {"HP200LX", "CGA", "/E(y/n)", "1-40", "n=1 to 40"}) {
    EXPECT_EQ(all.find(stale), std::string::npos) << stale;
  }
  EXPECT_NE(std::string(UsageLinesEnglish[0]).find("tarvo 14"), std::string::npos);
  int16_t count = 0;
  EXPECT_EQ(UsageLinesIn(UserLanguage::English, count), UsageLinesEnglish);
  EXPECT_EQ(count, UsageLineCountEnglish);
  EXPECT_EQ(UsageLinesIn(UserLanguage::Japanese, count), UsageLines);
  EXPECT_EQ(count, UsageLineCount);
}

// Each cause has its line in both languages, each a line of its own: the
// English ASCII, the Japanese with the same values; no two causes share one.
TEST(CauseMessages, EachCauseHasItsOwnLineInBothLanguages) {
  EXPECT_EQ(CauseMessageIn(UserLanguage::English, FailureCause::None), nullptr);
  EXPECT_EQ(CauseMessageIn(UserLanguage::Japanese, FailureCause::None), nullptr);
  EXPECT_STREQ(CauseMessageIn(UserLanguage::English, FailureCause::EmptyText), "The text is empty\n");
  EXPECT_EQ(CauseMessageIn(UserLanguage::Japanese, FailureCause::EmptyText), ToCp932("テキストが空です。\n"));
  EXPECT_STREQ(CauseMessageIn(UserLanguage::English, FailureCause::FileUnreadable), "Could not read %s: %s\n");
  EXPECT_EQ(CauseMessageIn(UserLanguage::Japanese, FailureCause::FileUnreadable), ToCp932("%sを読めません：%s\n"));
  for (const UserLanguage language : {UserLanguage::English, UserLanguage::Japanese}) {
    std::vector<std::string> seen;
    for (int16_t i = 1; i < FailureCauseCount; ++i) {
      const char* line = CauseMessageIn(language, static_cast<FailureCause>(i));
      ASSERT_NE(line, nullptr) << i;
      const std::string text = line;
      EXPECT_EQ(text.back(), '\n') << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
      EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end()) << text;
      seen.push_back(text);
      const char* english = CauseMessageIn(UserLanguage::English, static_cast<FailureCause>(i));
      EXPECT_TRUE(IsPlainAscii(english)) << english;
      EXPECT_EQ(Conversions(text), Conversions(std::string(english))) << english;
    }
  }
}

// The system's common reasons read Japanese in a Japanese run; the others,
// and every reason in English, stay as the system words them.
TEST(SystemReasons, CommonReasonsAreJapanese) {
  EXPECT_EQ(SystemReasonIn(UserLanguage::Japanese, std::strerror(ENOENT)), ToCp932("ファイルがありません"));
  EXPECT_EQ(SystemReasonIn(UserLanguage::Japanese, std::strerror(EACCES)), ToCp932("アクセスが拒否されました"));
  EXPECT_EQ(SystemReasonIn(UserLanguage::Japanese, std::strerror(ENOSPC)), ToCp932("ディスクの空きがありません"));
  EXPECT_EQ(SystemReasonIn(UserLanguage::Japanese, std::strerror(EISDIR)), ToCp932("フォルダです"));
  EXPECT_EQ(SystemReasonIn(UserLanguage::Japanese, std::strerror(EROFS)), ToCp932("読み込み専用のファイルシステムです"));
  EXPECT_EQ(SystemReasonIn(UserLanguage::Japanese, std::strerror(EIO)), ToCp932("入出力エラーです"));
  EXPECT_STREQ(SystemReasonIn(UserLanguage::Japanese, std::strerror(EPIPE)), std::strerror(EPIPE));
  EXPECT_STREQ(SystemReasonIn(UserLanguage::English, std::strerror(ENOENT)), std::strerror(ENOENT));
  EXPECT_STREQ(SystemReasonIn(UserLanguage::Japanese, ""), "");
}

// "tarvo", then the number after the 'v' of the usage's first line.
TEST(VersionLine, NamesTheVersionOfTheUsage) {
  const std::string first = UsageLines[0];
  const size_t v = first.rfind(" v");
  ASSERT_NE(v, std::string::npos);
  const size_t end = first.find(' ', v + 2);
  EXPECT_EQ(VersionLine, "tarvo " + first.substr(v + 2, end - v - 2) + "\n");
}

// What the program prints for a few runs that end with each result message,
// and for the usage and version requests, with their exit statuses.
const std::vector<std::vector<std::string>> MessageRuns = {
    {}, {"/ITabc"}, {"/IT", "/OFx.bmp"}, {"/ITabc", "/OF"}, {"--help"}, {"--version"}};

std::string Joined(const char* const* lines, int16_t count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += lines[i];
  return all;
}

// Standard output, standard error and the exit status of each run. Japanese
// says the program's own messages and each cause on standard error; English
// says the causes in their place.
std::string ExpectedTranscript(UserLanguage language) {
  const auto say = [language](const char* message) { return std::string(InLanguage(language, message)); };
  const bool english = language == UserLanguage::English;
  const auto failure = [english, &say](const char* message, FailureCause cause) {
    const std::string line = CauseMessageIn(english ? UserLanguage::English : UserLanguage::Japanese, cause);
    return english ? line + "||" : say(message) + "|" + line + "|";
  };
  int16_t count = 0;
  const char* const* lines = UsageLinesIn(language, count);
  const std::string usage = Joined(lines, count);
  return usage + say(MessageMissingParameters) + "||1|" +
         failure(MessageMissingInputOrOutput, FailureCause::NoOutput) + "1|" + DiagnosticErrorCapacity +
         failure(MessageCapacityOver, FailureCause::EmptyText) + "2|" + DiagnosticBitmapError +
         failure(MessageSaveFailed, FailureCause::NoOutputFileName) + "3|" + usage + "||0|" + VersionLine + "||0|";
}

const char* const LocaleVariableNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

struct LocaleCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> variables;  // set; the other locale variables unset
  UserLanguage language;
};

const LocaleCase LocaleCases[] = {
    {"NoLocale", {}, UserLanguage::English},
    {"C", {{"LANG", "C"}}, UserLanguage::English},
    {"Posix", {{"LC_ALL", "POSIX"}}, UserLanguage::English},
    {"CUtf8", {{"LANG", "C.UTF-8"}}, UserLanguage::English},
    {"JapaneseUtf8", {{"LANG", "ja_JP.UTF-8"}}, UserLanguage::Japanese},
    {"JapaneseShiftJis", {{"LC_ALL", "ja_JP.SJIS"}}, UserLanguage::Japanese},
    {"OtherLanguage", {{"LANG", "de_DE.UTF-8"}}, UserLanguage::English},
    {"LanguageIgnoredInC", {{"LANGUAGE", "ja"}, {"LANG", "C"}}, UserLanguage::English},
    {"LanguageJapanese", {{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, UserLanguage::Japanese},
    {"LanguageJapaneseInCUtf8", {{"LANGUAGE", "ja_JP"}, {"LANG", "C.UTF-8"}}, UserLanguage::Japanese},
    {"English", {{"LANG", "en_US.UTF-8"}}, UserLanguage::English},
    {"EnglishAll", {{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, UserLanguage::English},
    {"EnglishMessages", {{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, UserLanguage::English},
    {"LanguageList", {{"LANGUAGE", "fr:en"}, {"LANG", "ja_JP.UTF-8"}}, UserLanguage::English},
};

// Through a pipe the bytes are exactly the stored ones: the code-page-932
// Japanese or the ASCII English.
TEST(MessageLanguage, APipeGetsTheMessagesOfTheLocaleByteForByte) {
  for (const LocaleCase& c : LocaleCases) {
    test::ScopedEnvironment environment;
    for (const char* name : LocaleVariableNames) environment.Clear(name);
    for (const auto& [name, value] : c.variables) environment.Set(name, value);
    test::TempDir dir;
    test::ProcessOptions options;
    options.workingDirectory = dir.Path();
    std::string transcript;
    for (const std::vector<std::string>& args : MessageRuns) {
      const test::ProcessResult r = test::RunTarvo(args, options);
      ASSERT_TRUE(r.started) << "TARVO_EXECUTABLE must name the built tarvo";
      transcript += r.standardOutput + "|" + r.standardError + "|" + std::to_string(r.exitStatus) + "|";
    }
    EXPECT_EQ(transcript, ExpectedTranscript(c.language)) << c.name;
  }
}

// The usage and the first message with standard output on a terminal.
std::string OnTerminal(const std::vector<std::string>& environment, int& exitStatus,
                       const std::vector<std::string>& args = {}, std::string* standardError = nullptr) {
  test::TerminalSession terminal;
  test::TerminalOptions options;
  options.standardOutputToPipe = false;
  // Every locale variable empty, which counts as unset, unless the case sets it.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LC_CTYPE"}) {
    std::string entry = std::string(name) + "=";
    for (const std::string& given : environment) {
      if (given.compare(0, entry.size(), entry) == 0) entry = given;
    }
    options.environment.push_back(entry);
  }
  // Any other variable the case sets (LOCPATH) goes as it is.
  for (const std::string& given : environment) {
    if (given.compare(0, 3, "LC_") != 0 && given.compare(0, 4, "LANG") != 0) options.environment.push_back(given);
  }
  EXPECT_TRUE(terminal.Start(test::TarvoExecutable(), args, options));
  EXPECT_TRUE(terminal.WaitForExit());
  exitStatus = terminal.exitStatus;
  if (standardError != nullptr) *standardError = terminal.StandardError();
  return terminal.TerminalOutput();
}

bool HasHighByte(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Cp932ToUtf8Oracle(const std::string& cp932) {
  test::ProcessOptions options;
  options.standardInput = cp932;
  const test::ProcessResult r = test::RunProcess("iconv", {"-f", "CP932", "-t", "UTF-8"}, options);
  EXPECT_EQ(r.exitStatus, 0) << r.standardError;
  return r.standardOutput;
}

// True when this machine has the locale installed; the terminal's character
// set follows it only then.
bool LocaleInstalled(const char* name) {
  const locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  freelocale(locale);
  return true;
}

// Japanese reaches a terminal only where its character set shows it; a
// terminal of another character set (ISO 8859, where the bytes of code page
// 932 hold C1 controls) or of a locale the machine does not have reads English.
TEST(MessageLanguage, ATerminalGetsTheMessagesOfTheLocaleInItsCharacterSet) {
  test::BuiltLocales locales;
  const bool built = locales.Build("ja_JP.SJIS", "ja_JP", "SHIFT_JIS") &&
                     locales.Build("en_US.ISO-8859-1", "en_US", "ISO-8859-1");
  if (!built) GTEST_SKIP() << "localedef cannot build a Shift_JIS and an ISO 8859-1 locale here";
  const std::string locpath = "LOCPATH=" + locales.Path();
  // The Japanese message ends without a line feed; on a terminal its line is ended.
  const std::string japanese = Joined(UsageLines, UsageLineCount) + MessageMissingParameters + "\n";
  const std::string english = Joined(UsageLinesEnglish, UsageLineCountEnglish) + MessageMissingParametersEnglish;
  const std::string japaneseUtf8 = Cp932ToUtf8Oracle(japanese);
  ASSERT_NE(japaneseUtf8.find("パラメータNG。入力、出力指定不足。"), std::string::npos);
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::string output;
  } cases[] = {
      // English is ASCII: no locale needs to be installed for it.
      {"English", {"LANG=en_US.UTF-8"}, english},
      {"EnglishShiftJisTerminal", {"LANG=en_US.UTF-8", "LC_CTYPE=ja_JP.SJIS", locpath}, english},
      {"EnglishLanguageOnUtf8", {"LANGUAGE=en", "LANG=C.UTF-8"}, english},
      {"NoLocale", {}, english},
      {"C", {"LANG=C"}, english},
      {"CUtf8", {"LANG=C.UTF-8"}, english},
      {"JapaneseLanguageOnUtf8", {"LANGUAGE=ja", "LANG=C.UTF-8"}, japaneseUtf8},
      {"JapaneseShiftJis", {"LANG=ja_JP.SJIS", locpath}, japanese},
      {"JapaneseMessagesUtf8Characters", {"LC_MESSAGES=ja_JP.UTF-8", "LC_CTYPE=C.UTF-8"}, japaneseUtf8},
      {"JapaneseLanguageOnIso8859", {"LANGUAGE=ja", "LANG=en_US.ISO-8859-1", locpath}, english},
      {"JapaneseMessagesIso8859Characters", {"LC_MESSAGES=ja_JP.UTF-8", "LC_CTYPE=en_US.ISO-8859-1", locpath}, english},
      // A locale the machine lacks names no character set: ASCII, as for the user's bytes.
      {"JapaneseShiftJisNotInstalled", {"LANG=ja_JP.SJIS"}, english},
      {"JapaneseUtf8", {"LANG=ja_JP.UTF-8"}, LocaleInstalled("ja_JP.UTF-8") ? japaneseUtf8 : english},
  };
  for (const auto& c : cases) {
    int exitStatus = -1;
    EXPECT_EQ(OnTerminal(c.environment, exitStatus), c.output) << c.name;
    EXPECT_EQ(exitStatus, 1) << c.name;
  }
}

// On a terminal whose character set is neither UTF-8 nor Shift_JIS, the
// texts that have no English twin (the release history, the preview's dark
// modules) come escaped, as the user's bytes do: no byte from 80h to 9Fh
// reaches it. A pipe gets the program's bytes as they are.
TEST(MessageLanguage, AnEightBitTerminalGetsNoC1ControlOfTheProgramsOwnText) {
  test::BuiltLocales locales;
  if (!locales.Build("en_US.ISO-8859-1", "en_US", "ISO-8859-1")) {
    GTEST_SKIP() << "localedef cannot build an ISO 8859-1 locale here";
  }
  const auto hasC1 = [](const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b >= 0x80 && b <= 0x9F;
    });
  };
  const std::string locpath = "LOCPATH=" + locales.Path();
  const struct {
    const char* name;
    std::vector<std::string> environment;
  } cases[] = {
      {"C", {"LANG=C"}},
      {"Iso8859", {"LANG=en_US.ISO-8859-1", locpath}},
      {"JapaneseLanguageOnIso8859", {"LANGUAGE=ja", "LANG=en_US.ISO-8859-1", locpath}},
  };
  for (const auto& c : cases) {
    const test::TempDir dir;
    int exitStatus = -1;
    const std::string shown = OnTerminal(c.environment, exitStatus, {"/ITx", "/OF" + dir.Path("o.bmp"), "/D"});
    EXPECT_EQ(exitStatus, 0) << c.name;
    EXPECT_FALSE(hasC1(shown)) << c.name << ": " << shown;
    // The lead byte of ■, the preview's dark module, as text.
    EXPECT_NE(shown.find("\\x81"), std::string::npos) << c.name;
    EXPECT_NE(shown.find(UsageLinesEnglish[0]), std::string::npos) << c.name;
  }
  test::ScopedEnvironment environment;
  environment.Set("LANG", "C");
  const test::TempDir dir;
  const test::ProcessResult piped = test::RunTarvo({"/ITx", "/OF" + dir.Path("o.bmp"), "/D"});
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_NE(piped.standardOutput.find(std::string(ReleaseHistoryLines[0])), std::string::npos);
  EXPECT_NE(piped.standardOutput.find(PreviewDarkModule), std::string::npos);
}

// In the C locale, set or left unset, the terminal is ASCII: every run speaks
// English there, and no byte from 80h (a C1 control on an 8-bit terminal)
// reaches it, on standard output or with the hints on standard error.
TEST(MessageLanguage, TheCLocaleGetsEnglishWithoutAByteFrom80h) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string start;  // how standard output begins
    int exitStatus;
    std::string hints;  // standard error
  } runs[] = {
      {"Usage", {}, UsageLinesEnglish[0], 1, ""},
      {"Help", {"--help"}, UsageLinesEnglish[0], 0, ""},
      {"MissingFile", {"/IF/nonexistent-tarvo-dir/m.txt", "/OC"}, "Can't open /nonexistent-tarvo-dir/m.txt \n", 2, ""},
      {"ValueApart", {"/IT", "Hello", "/OF", "hello.bmp"}, DiagnosticErrorCapacity, 2,
       "Hint: the value follows the option letters without a space: /ITHello\n"
       "Hint: the value follows the option letters without a space: /OFhello.bmp\n"},
      {"DashOption", {"-o", "out.bmp"}, CauseMessageIn(UserLanguage::English, FailureCause::NoInput), 1,
       "Hint: options start with /; see --help\n"},
  };
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{}, {"LANG=C"}, {"LC_ALL=POSIX"}, {"LANG=C.UTF-8"}, {"LANGUAGE=ja", "LANG=C"}}) {
    const std::string locale = environment.empty() ? "unset" : environment.back();
    for (const auto& run : runs) {
      int exitStatus = -1;
      std::string standardError;
      const std::string shown = OnTerminal(environment, exitStatus, run.args, &standardError);
      EXPECT_EQ(shown.compare(0, run.start.size(), run.start), 0) << locale << " " << run.name << ": " << shown;
      EXPECT_FALSE(HasHighByte(shown)) << locale << " " << run.name;
      EXPECT_EQ(standardError, run.hints) << locale << " " << run.name;
      EXPECT_EQ(exitStatus, run.exitStatus) << locale << " " << run.name;
    }
  }
}

}  // namespace
}  // namespace tarvo
