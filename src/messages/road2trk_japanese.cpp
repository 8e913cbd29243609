// road2trk's lines in Japanese, for a console in Japanese (language.h).
// Counters as a Japanese reader expects them: data sets 件, arcs 本,
// vertices and files 個, seconds 秒.
#include "messages/fill.h"
#include "messages/road2trk_text.h"

namespace messages {
namespace {

struct Row {
  RoadText id;
  std::string_view text;
};

constexpr Row Rows[] = {
    {RoadText::TokyoNotice,
     "日本測地系のデータセット {2} 件中 {1} 件を、測地系を変換せずに変換しま"
     "した。それらのトラックは WGS 84 の位置から 400～500 m ずれています"
     "（--datum-shift を参照）"},
    {RoadText::OutsideGrid,
     "頂点 {1} 個がグリッドの範囲外にあったため、3 パラメータ変換で移しました"},
    {RoadText::ConvertedBefore,
     "データセット {2} 件中 {1} 件は、以前にもこのフォルダーへ変換されていま"
     "した。それらのアークはトラックファイルに重複して入っています"
     "（--resume を参照）"},
    {RoadText::MixedShiftsFar,
     "このフォルダーには「{1}」で変換した日本測地系のトラックもあります。"
     "今回のトラックとは 400～500 m ずれています"},
    {RoadText::MixedShiftsNear,
     "このフォルダーには「{1}」で変換した日本測地系のトラックもあります。"
     "今回のトラックとは最大で約 10 m ずれています"},
    {RoadText::NoDatumShift, "測地系の変換なし"},
    {RoadText::Summary,
     "{1}、{2}、{3}を{4}に書き込みました（新規 {5} 個、追記 {6} 個、{7} 秒）"},
    {RoadText::DataSetOne, "データセット {1} 件"},
    {RoadText::DataSetMany, "データセット {1} 件"},
    {RoadText::ArcOne, "アーク {1} 本"},
    {RoadText::ArcMany, "アーク {1} 本"},
    {RoadText::VertexOne, "頂点 {1} 個"},
    {RoadText::VertexMany, "頂点 {1} 個"},
    {RoadText::TrackFileOne, "トラックファイル {1} 個"},
    {RoadText::TrackFileMany, "トラックファイル {1} 個"},
    {RoadText::ResumeOptions,
     "--resume: このフォルダーは「{2}」ではなく「{1}」で変換されています"},
    {RoadText::ResumeChanged,
     "--resume: このフォルダーへ変換した後に変更されたデータセットが {1} 件あ"
     "ります（最初のもの: {2}）。新しいフォルダーへ変換してください"},
    {RoadText::ResumeNoLog,
     "--resume: {1} にはトラックファイルがありますが、実行記録がありません。"
     "再開できるものはありません"},
    {RoadText::ResumeRefusedWrite,
     "--resume: {1} での前回の実行は、書き込みを拒否されて終わっています。新"
     "しいフォルダーへ変換してください"},
    {RoadText::NothingToResume,
     "{1} には再開するものがありません。すべて変換します"},
    {RoadText::AllConverted,
     "データセット {1} 件はすべて、以前にこのフォルダーへ変換されています。"
     "変換するものはありません"},
    {RoadText::LockStanding,
     "{1} をロックできません: {3} "
     "という名前の{2}があります。続けるには、それを削"
     "除してください"},
    {RoadText::StandingFolder, "フォルダー"},
    {RoadText::StandingLink, "リンク"},
    {RoadText::StandingNamedPipe, "名前付きパイプ"},
    {RoadText::StandingDevice, "デバイス"},
    {RoadText::HeldByRun,
     "別の実行（プロセス {1}）が {2} にトラックファイルを書き込んでいます。終"
     "わるまでお待ちください"},
    {RoadText::HeldByUnknownRun,
     "別の実行が {1} にトラックファイルを書き込んでいます。終わるまでお待ちく"
     "ださい"},
    {RoadText::HeldByProgram,
     "別のプログラムが {1} を開いています。そのプログラムを閉じてから、もう一"
     "度実行してください"},
    {RoadText::LockRefusedJournal,
     "{1} に記録された前回の実行を取り消せません: {2} をロックできません"
     "（{3}）。フォルダーに書き込めるようにしてから、もう一度実行してください"},
    {RoadText::Unprotected,
     "{1} をロックできません（{2}）。二重の実行やクラッシュへの備えがないまま"
     "続けます"},
    {RoadText::Recovered,
     "このフォルダーでの前回の実行は途中で終わっていました。そのアークをトラッ"
     "クファイル {1} 個から取り除きました（うち {2} 個は削除）"},
    {RoadText::JournalUnusable,
     "{1} に記録された前回の実行を取り消せません: {2}。続けるには、このファイ"
     "ルを別の場所へ移してください"},
    {RoadText::JournalIsLink, "リンクです"},
    {RoadText::JournalNotRegular, "通常のファイルではありません"},
    {RoadText::JournalOwnerUnknown, "所有者がわかりません"},
    {RoadText::JournalOtherUser, "別のユーザーのファイルです"},
    {RoadText::JournalTooLarge, "ジャーナルとしては大きすぎます"},
    {RoadText::JournalLineDamaged, "{1} 行目が壊れています"},
    {RoadText::JournalNamesStranger,
     "このフォルダーのトラックファイルではない {1} を記録しています"},
    {RoadText::EntryIsLink, "{1} はリンクです"},
    {RoadText::EntryNotRegular, "{1} は通常のファイルではありません"},
    {RoadText::JournalNotRemovable, "削除できません（{1}）"},
    {RoadText::RestoreNoAccess,
     "{1} に記録された前回の実行を取り消せません: {2}: {3}。road2trk がこの"
     "ファイルにアクセスできるようにしてから、もう一度実行してください"},
    {RoadText::RestoreHeld,
     "{1} に記録された前回の実行を取り消せません: {2}: {3}。このファイルを開"
     "いているプログラムを閉じてから、もう一度実行してください"},
    {RoadText::SystemRefused, "システムに拒否されました"},
    {RoadText::RoadNameLine, "道路名は {2} の {1} 行目にあります"},
    {RoadText::FailingRecord, "失敗したレコードは {1} 行目です"},
    {RoadText::NoMeshLine, "このファイルにはメッシュの行がありません"},
    {RoadText::UsageEnd, "（road2trk --help を参照）"},
    {RoadText::ThreadsValue,
     "--threads には 1 から {1} までの整数を指定してください（{2} は使えませ"
     "ん）"},
    {RoadText::DatumShiftValue,
     "--datum-shift には 'helmert' か 'none' を指定してください（{1} は使え"
     "ません）"},
    {RoadText::DatumOptionsExclusive,
     "--datum-shift と --datum-grid は同時に指定できません"},
    {RoadText::DatumGridEmpty, "--datum-grid にはファイル名が必要です"},
    {RoadText::UnnamedValue,
     "--unnamed には 'write' か 'skip' を指定してください（{1} は使えません）"},
    {RoadText::OutputEmpty, "--output にはフォルダー名が必要です"},
    {RoadText::SecondFolder,
     "フォルダーが 2 つ以上指定されています: {1} と {2}"},
    {RoadText::UnknownOption, "{1} というオプションはありません"},
    {RoadText::OptionTakesNoValue, "オプション {1} には値を指定できません"},
    {RoadText::OptionNeedsValue, "オプション {1} には値（{2}）が必要です"},
    {RoadText::FolderQuoteKept,
     "フォルダー {1} がありません（閉じる引用符の直前に \\ があると、引用符が"
     "残ります。最後の \\ を外してください）"},
    {RoadText::FolderMissing, "フォルダー {1} はありません"},
    {RoadText::FolderUnreadable, "フォルダー {1} を調べられません: {2}"},
    {RoadText::FolderUnreadableNoReason, "フォルダー {1} を調べられません"},
    {RoadText::NotAFolder, "{1} はフォルダーではありません"},
    {RoadText::CannotEnterFolder, "フォルダー {1} に移動できません"},
    {RoadText::OutputUnusable, "--output: フォルダー {1} は使えません"},
    {RoadText::Help,
     "使い方: road2trk [--threads N]\r\n"
     "                 [--datum-shift helmert|none | --datum-grid FILE]\r\n"
     "                 [--unnamed write|skip] [--resume] [--output DIR] "
     "[FOLDER]\r\n"
     "FOLDER の dir1.txt（省略時は作業フォルダーの "
     "dir1.txt）に並ぶ道路地図の\r\n"
     "データセットを、道路名ごとに 1 つの GPS トラックファイルへ変換し、\r\n"
     "FOLDER（または "
     "DIR）に書き込みます。そこにあるトラックファイルには追記\r\n"
     "します。各実行で何を変換したかは、そこの実行記録 road2trk-runs.txt に\r\n"
     "残ります。\r\n"
     "\r\n"
     "最初に、名前のない道路を UNKNOWNROAD.trk "
     "に書き込むかどうかをコンソール\r\n"
     "で尋ねます。書き込むなら 1、書き込まないなら 0 "
     "を答えてください（--unnamed\r\n"
     "でも指定できます）。日本測地系のデータセットを測地系の変換なしで変換した"
     "\r\n"
     "実行は、最後にそのことを知らせます。端末では、書き込んだ量を最後の 1 "
     "行\r\n"
     "にまとめます。\r\n"
     "\r\n"
     "  FOLDER        dir1.txt のあるフォルダー（省略時は作業フォルダー）\r\n"
     "  --threads N   サブフォルダーを N "
     "個のスレッドで変換します。1～64（省略\r\n"
     "                時は ROAD2TRK_THREADS、なければコア 1 個に 1 "
     "スレッド）\r\n"
     "  --datum-shift helmert|none\r\n"
     "                helmert: 日本測地系のデータセットの頂点を 3 "
     "パラメータ\r\n"
     "                変換で WGS 84 に移します（誤差は約 9 m。README.md の\r\n"
     "                Datums を参照）。none: 省略時と同じく 400～500 m "
     "ずれた\r\n"
     "                ままにし、最後にそのことを知らせません\r\n"
     "  --datum-grid FILE\r\n"
     "                パラメータファイル FILE の日本測地系から JGD2000 への\r\n"
     "                メッシュで頂点を移します（誤差は約 0.2 m）\r\n"
     "  --unnamed write|skip\r\n"
     "                質問に前もって答えます。write は 1、skip は 0 です。\r\n"
     "                質問も標準入力からの読み込みもしません\r\n"
     "  --resume      フォルダーの実行記録（road2trk-runs.txt）に変換済みと\r\n"
     "                "
     "ないものだけを変換します。途中で止まった実行の後でも、\r\n"
     "                トラックファイルは中断なしの 1 "
     "回の実行と同じ内容になり\r\n"
     "                ます。--unnamed がなければ前回の答えを使います\r\n"
     "  --output DIR  トラックファイルを FOLDER ではなく既存のフォルダー "
     "DIR\r\n"
     "                （road2trk "
     "を起動した場所から見た名前）に書き込みます。\r\n"
     "                リストの中のパスは FOLDER から見たままです\r\n"
     "  --help        この説明を表示します\r\n"
     "  --version     バージョンを表示します\r\n"
     "\r\n"
     "終了ステータス: 0 は完了、3 "
     "はコマンドラインの誤り、それ以外は診断の番号\r\n"
     "です（README を参照）。\r\n"
     "説明書: docs/road2trk.md（ソースとリリースパッケージにあります）\r\n"
     "トラックを地図で見るには: trkexport --to html -o roads.html DIR\r\n"
     "（trkexport --help を参照）\r\n"},
    {RoadText::PauseLine, "Enter キーを押すと、このウィンドウを閉じます。\r\n"},
};
static_assert(RowsInOrder(Rows, RoadTextCount));

}  // namespace

std::string_view JapaneseRoadText(RoadText id) {
  return Rows[static_cast<std::size_t>(id)].text;
}

}  // namespace messages
