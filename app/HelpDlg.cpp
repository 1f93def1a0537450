// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/HelpDlg.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "pages/ModalSeam.h"

// Shows the program's help as one fixed page of HTML in a modal dialog. ShowHelp builds a CHelpDlg
// for the length of one call and runs it through ModalSeam. The constructor does the rest: it
// loads kHelpHtml into a text browser, adds a close button and works out a window size from the
// font and the screen. Nothing is kept between calls, so the page opens at its first line and
// computed size each time.
const QString CHelpDlg::kTitle = QStringLiteral("Nubrel ヘルプ");

namespace {
// The page is written by hand: menu texts and shortcuts named here are not taken from the menus'
// constants, so a renamed command has to be changed here too. The constructor removes the line
// breaks before the text is parsed, so "<ul>" and "<li>" on two lines become "<ul><li>", but two
// Latin words or two attributes split across lines would run together without a space of their
// own. The raw string ends at the first closing parenthesis followed by a double quote, so that
// pair must not occur in the text.
const char kHelpHtml[] = R"(
<h3>親指シフト変換器 設定</h3>
<p>USB 親指シフト変換器の機能設定、キーの割り当てと三つの親指シフトかな配列を読み出し、変更して書き込むプログラムです。</p>

<h4>接続</h4>
<p>キーボードで <b>[SHIFT]+[CTRL]+[かな漢字]</b> を押すと変換器が接続され、自動で読み込まれます。状態行に変換器の版数が出れば接続済みです。外すと状態行がそれを知らせます。適用していない変更は保持され、同じ変換器をつなぎ直すと再び適用できます。別の変換器 (または設定の変わった変換器) をつないだときは、変更を残すか捨てるかを尋ねます。ウィンドウのタイトルには変換器の版数 (ファイルを編集しているときはファイル名) が出て、適用していない変更があると * が付きます。</p>

<h4>タブ</h4>
<ul>
<li><b>機能設定</b>: キーボードの種類、同時打鍵判定、各機能のオン・オフ。項目に指を置くと説明が出ます。</li>
<li><b>キー設定1・キー設定2</b>: キーを押すと、そのキーが送るコードを選べます。工場出荷時と違うコードを割り当てたキーには、下段に小さくそのコード名が出ます。</li>
<li><b>親指シフト無し・左・右</b>: 親指キーを押さないとき、左・右の親指キーを押したときのかな配列です。黄色は左手、水色は右手のキー、赤枠のキーでは二つ目のかなも選べます。</li>
</ul>
<p>変更して、まだ適用していないキーには右上の角に印が付きます。</p>
<p>キーを右クリック (またはキーを選んでメニューキーか Shift+F10) すると、<b>工場出荷時に戻す</b> でそのキーだけを、<b>このページを工場出荷時に戻す</b> でそのページだけを工場出荷時の値に戻せます。ほかのページはそのままで、どちらも Ctrl+Z で一度に元に戻せます。</p>

<h4>適用</h4>
<p><b>適用</b> を押すと、まず書き込む項目の一覧 (変更の確認) が出ます。区分、項目、変更前と変更後を確かめて <b>適用</b> を押すと書き込み、<b>キャンセル</b> では何も書き込まず変更もそのまま残ります。書き込みの前に、変換器の今の設定をバックアップとして保存します。保存できないときは理由を示し、何も書き込みません。書き込んだ後は読み戻して確かめます。</p>

<h4>バックアップと元に戻す</h4>
<p>バックアップは変換器に書き込むたびに一つ作られます。書き込む前の設定に戻すには、端末で <code>nubrelctl restore</code> (最新のバックアップ) か <code>nubrelctl restore ファイル</code> を実行します。<code>nubrelctl backups</code> で一覧が出ます。プログラムの中では <b>バックアップから復元</b> を使います。</p>

<h4>ファイルメニュー</h4>
<table cellspacing="0" cellpadding="2">
<tr><td><b>開く</b> (Ctrl+O)</td><td>設定ファイル (.nubrel) を開きます。変換器が接続されていれば、その内容が適用前の変更になります。変換器がなければファイルそのものを編集します。</td></tr>
<tr><td><b>名前を付けて保存</b> (Ctrl+S)</td><td>画面の設定を、適用前の変更も含めて設定ファイルに保存します。<code>nubrelctl save</code> と同じ形式です。</td></tr>
<tr><td><b>バックアップから復元</b></td><td>接続している変換器のバックアップを新しい順に一覧し、選んだものと変換器の今の設定との違いを示します。<b>復元</b> でその設定が適用前の変更になり、<b>適用</b> で書き込みます (書き込む前には新しいバックアップを取るので、復元も元に戻せます)。<b>文書として開く</b> でバックアップを設定ファイルとして開きます。</td></tr>
<tr><td><b>最近使ったファイル</b></td><td>最近開いた・保存した設定ファイルをもう一度開きます。</td></tr>
<tr><td><b>工場出荷時の設定</b></td><td>工場出荷時の設定を適用前の変更として画面に出します。</td></tr>
<tr><td><b>変更を元に戻す</b></td><td>適用していない変更をすべて捨て、変換器 (またはファイル) の設定に戻します。</td></tr>
<tr><td><b>配列表を書き出す</b></td><td>三つのかな配列とキーの割り当てを一枚の配列表にして、PDF・SVG・PNG で書き出します。</td></tr>
<tr><td><b>配列表を印刷</b></td><td>同じ配列表を印刷します。</td></tr>
<tr><td><b>配列ファイルを読み込む</b></td><td>配列ファイル (.yab) の三つのかな配列を適用前の変更として読み込みます。読めないキーは元のままにします。</td></tr>
<tr><td><b>配列ファイルに書き出す</b></td><td>三つのかな配列を配列ファイル (.yab) に書き出します。</td></tr>
<tr><td><b>適用</b> (Ctrl+Enter)</td><td>適用 ボタンと同じです。</td></tr>
<tr><td><b>終了</b></td><td>プログラムを終了します。適用していない変更があれば、書き込むか (はい)、捨てるか (いいえ)、戻るか (キャンセル) を尋ねます。</td></tr>
</table>
<p>ヘルプメニューには、このヘルプ (F1) とバージョン情報があります。ファイルメニューはウィンドウを右クリックしても出ます。</p>

<h4>キーボード操作</h4>
<table cellspacing="0" cellpadding="2">
<tr><td><b>Ctrl+Tab</b>, <b>Ctrl+PageDown</b></td><td>次のタブ</td></tr>
<tr><td><b>Ctrl+Shift+Tab</b>, <b>Ctrl+PageUp</b></td><td>前のタブ</td></tr>
<tr><td><b>Tab</b>, <b>Shift+Tab</b></td><td>次・前の項目</td></tr>
<tr><td><b>矢印キー</b></td><td>キーの画面では隣のキーへ (上下は一つ上・下の列のいちばん近いキー)。機能設定ではキーボードの種類を選ぶ、同時打鍵判定を増減する</td></tr>
<tr><td><b>Space</b></td><td>キーを押す (選択画面を開く)</td></tr>
<tr><td><b>メニューキー</b>, <b>Shift+F10</b></td><td>キーの画面で、そのキーを工場出荷時に戻すメニューを開く</td></tr>
<tr><td><b>選択画面で 矢印キー・Enter・Esc</b></td><td>選ぶ・決める (OK)・取り消す (キャンセル)</td></tr>
<tr><td><b>Alt+A</b>, <b>Ctrl+Enter</b></td><td>適用</td></tr>
<tr><td><b>Esc</b></td><td>終了 (変更があれば尋ねます)</td></tr>
<tr><td><b>Ctrl+O</b>, <b>Ctrl+S</b></td><td>開く、名前を付けて保存</td></tr>
<tr><td><b>Ctrl+Z</b></td><td>最後の編集を元に戻す (編集メニューにその編集が出ます。すべて戻すと未適用の変更はなくなります。適用より前の編集を戻すと画面だけが変わります)</td></tr>
<tr><td><b>Ctrl+Shift+Z</b>, <b>Ctrl+Y</b></td><td>元に戻した編集をやり直す</td></tr>
<tr><td><b>F1</b></td><td>このヘルプ</td></tr>
</table>

<h4>ファイルの置き場所</h4>
<ul>
<li>バックアップ: <code>~/.local/state/nubrel/backups</code> (<code>XDG_STATE_HOME</code> があればその下の <code>nubrel/backups</code>)</li>
<li>プログラムの設定 (最近使ったファイル、最後に使ったフォルダー): <code>~/.config/Harnwick/Nubrel.conf</code></li>
<li>設定ファイルと配列ファイルは、保存するときに選んだ場所に置かれます。</li>
</ul>

<h4>コマンドライン</h4>
<p><code>nubrelctl info</code> で変換器の版数と設定を表示できます。<code>nubrelctl diff</code>、<code>save</code>、<code>load</code>、<code>restore</code> なども使えます。詳しくは <code>man nubrelctl</code> と <code>man nubrel</code>。</p>
)";
}  // namespace

// The browser, the button box and the layout are children of the dialog and are deleted with it;
// m_browser only points at one of them.
CHelpDlg::CHelpDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("help"));
    setWindowTitle(kTitle);
    // The order of the browser's steps matters: a document's default style sheet applies only to
    // HTML set after it, so setHtml has to come last.
    m_browser = new QTextBrowser(this);
    // A click on a link would otherwise load its target in place of the help text.
    m_browser->setOpenLinks(false);
    // Paths and commands in a monospace font that draws "~" as a tilde: a Japanese
    // system's default monospace font may draw it as an overline.
    m_browser->document()->setDefaultStyleSheet(
        QStringLiteral("code { font-family: 'DejaVu Sans Mono', 'Liberation Mono', 'Noto Sans Mono', Consolas, "
                       "'Courier New', monospace; }"));
    // The source's line breaks are not text: between Japanese words they would show as spaces.
    m_browser->setHtml(QString::fromUtf8(kHelpHtml).remove(QLatin1Char('\n')));
    // Close has the reject role, so the button and Esc both end the dialog through reject().
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    // Its text is the program's own: Qt's Japanese catalogue leaves this button in English.
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    // Enter presses Close, unless the widget with the focus takes the key itself.
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    // About sixty characters across and forty lines down, so that most of the text shows
    // at once; never larger than the screen leaves room for.
    const QFontMetrics metrics(font());
    QSize size(metrics.horizontalAdvance(QString(60, QChar(u'あ'))), metrics.lineSpacing() * 40);
    // Width and height are limited separately: 1920 by 1080 available gives at most 1728 by 972,
    // so a long page loses height but keeps its width. Without any screen the size stays as
    // computed.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);
}

void ShowHelp(QWidget* parent)
{
    // The dialog is a local, destroyed on return, so the pointer from Browser() must not be kept
    // beyond this call.
    CHelpDlg help(parent);
    ModalSeam::Exec(help);
}
