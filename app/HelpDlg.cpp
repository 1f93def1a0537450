#include "app/HelpDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "pages/ModalSeam.h"

const QString CHelpDlg::kTitle = QStringLiteral("Nubrel ヘルプ");

namespace {
const char kHelpHtml[] = R"(
<h3>親指シフト変換器 設定</h3>
<p>USB 親指シフト変換器の機能設定、キーの割り当てと三つの親指シフトかな配列を読み出し、
変更して書き込むプログラムです。</p>

<h4>接続</h4>
<p>キーボードで <b>[SHIFT]+[CTRL]+[かな漢字]</b> を押すと変換器が接続され、自動で読み込まれます。
状態行に変換器の版数が出れば接続済みです。外すと状態行がそれを知らせ、適用していない変更は破棄されます。</p>

<h4>タブ</h4>
<ul>
<li><b>機能設定</b>: キーボードの種類、同時打鍵判定、各機能のオン・オフ。項目に指を置くと説明が出ます。</li>
<li><b>キー設定1・キー設定2</b>: キーを押すと、そのキーが送るコードを選べます。
工場出荷時と違うコードを割り当てたキーには、下段に小さくそのコード名が出ます。</li>
<li><b>親指シフト無し・左・右</b>: 親指キーを押さないとき、左・右の親指キーを押したときのかな配列です。
黄色は左手、水色は右手のキー、赤枠のキーでは二つ目のかなも選べます。</li>
</ul>
<p>変更して、まだ適用していないキーには右上の角に印が付きます。</p>

<h4>適用</h4>
<p><b>適用</b> を押すと変更を変換器に書き込み、読み戻して確かめます。</p>

<h4>キーボード操作</h4>
<table cellspacing="0" cellpadding="2">
<tr><td><b>Ctrl+Tab</b>, <b>Ctrl+PageDown</b></td><td>次のタブ</td></tr>
<tr><td><b>Ctrl+Shift+Tab</b>, <b>Ctrl+PageUp</b></td><td>前のタブ</td></tr>
<tr><td><b>Tab</b>, <b>Shift+Tab</b></td><td>次・前の項目</td></tr>
<tr><td><b>矢印キー</b></td><td>キーボードの種類を選ぶ、同時打鍵判定を増減する</td></tr>
<tr><td><b>Space</b></td><td>キーを押す (選択画面を開く)</td></tr>
<tr><td><b>選択画面で 矢印キー・Enter・Esc</b></td><td>選ぶ・決める・取り消す</td></tr>
<tr><td><b>F1</b></td><td>このヘルプ</td></tr>
</table>

<h4>コマンドライン</h4>
<p><code>nubrelctl info</code> で変換器の版数と設定を表示できます。詳しくは <code>man nubrelctl</code>。</p>
)";
}  // namespace

CHelpDlg::CHelpDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("help"));
    setWindowTitle(kTitle);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenLinks(false);
    m_browser->setHtml(QString::fromUtf8(kHelpHtml));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    // About forty characters across and twenty lines down.
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(QString(40, QChar(u'あ'))), metrics.lineSpacing() * 30);
}

void ShowHelp(QWidget* parent)
{
    CHelpDlg help(parent);
    ModalSeam::Exec(help);
}
