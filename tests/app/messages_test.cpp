#include "app/messages.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tarvo {
namespace {

// The code-page-932 bytes of a UTF-8 text, as iconv makes them.
std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  std::string out(in.size() * 2 + 8, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  EXPECT_NE(converted, static_cast<size_t>(-1)) << utf8;
  EXPECT_EQ(inLeft, 0u) << utf8;
  out.resize(out.size() - outLeft);
  return out;
}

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
    {"NoticeScreenCut", NoticeScreenCut, "画像が画面640x200を超えるため切れています。/S%d以下なら全体が収まります。\n"},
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

}  // namespace
}  // namespace tarvo
