#include "gui/port_combo_box.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>
#include <algorithm>

#include "link/lan_address.h"

namespace {

// Room for a short name such as /dev/ttyUSB0 even when the list is empty.
constexpr int kMinNameChars = 24;
// Beyond this a name is scrolled in the field rather than widening the
// dialog further; by-id names of common adapters are 60 to 110 characters.
constexpr int kMaxNameChars = 110;

} // namespace

PortComboBox::PortComboBox(QWidget* parent)
    : QComboBox(parent), m_model(new QStandardItemModel(0, 2, this)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setModel(m_model);
    setModelColumn(0);
    // Two columns in the list: the name to open and what the device is.
    auto* list = new QTreeView(this);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(false);
    setView(list);
    connect(this, &QComboBox::activated, this, &PortComboBox::OnActivated);
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (text != kLanEntry)
            m_lastName = text;
    });
    Refill();
}

void PortComboBox::SetRoots(const PortListRoots& roots) {
    m_roots = roots;
    Refill();
}

void PortComboBox::Refill() {
    const QString typed = currentText();
    m_model->removeRows(0, m_model->rowCount());
    for (const SerialPortEntry& port : ListSerialPorts(m_roots)) {
        auto* name = new QStandardItem(QString::fromStdString(port.path));
        auto* device = new QStandardItem(QString::fromStdString(port.description));
        name->setToolTip(device->text());
        m_model->appendRow({name, device});
    }
    auto* lan = new QStandardItem(kLanEntry);
    lan->setToolTip("An Ethernet or WiFi adapter, reached over TCP");
    m_model->appendRow({lan, new QStandardItem("Ethernet or WiFi, HOST:PORT")});
    setCurrentIndex(-1);
    setEditText(typed);
    FitWidth();
}

void PortComboBox::SetPortName(const QString& name) {
    setEditText(name);
    FitWidth();
}

void PortComboBox::showPopup() {
    Refill();
    // The list is as wide as its two columns, wider than the field if need be.
    QAbstractItemView* list = view();
    const int columns = list->sizeHintForColumn(0) + list->sizeHintForColumn(1);
    list->setMinimumWidth(std::max(width(), columns + list->frameWidth() * 2));
    QComboBox::showPopup();
}

void PortComboBox::OnActivated(int row) {
    if (row == m_model->rowCount() - 1)
        AskLanHost();
}

// Asks for the adapter's host; port 1234 unless one is given. A name that
// is no LAN address, or a cancel, leaves the field as it was.
void PortComboBox::AskLanHost() {
    const QString before = m_lastName;
    const std::optional<LanAddress> current = ParseLanAddress(before.toStdString());
    bool ok = false;
    const QString host =
        QInputDialog::getText(
            this, "LAN adapter",
            QString("Host name or IP address of the adapter (port %1 unless you add :PORT):")
                .arg(kDefaultLanPort),
            QLineEdit::Normal, current ? QString::fromStdString(current->Text()) : QString(), &ok)
            .trimmed();
    const std::optional<LanAddress> lan =
        ok ? ParseLanAddress("tcp://" + host.toStdString()) : std::nullopt;
    setCurrentIndex(-1);
    SetPortName(lan ? QString::fromStdString(lan->Text()) : before);
}

// Wide enough for the longest name listed or typed, within bounds.
void PortComboBox::FitWidth() {
    const QFontMetrics metrics = fontMetrics();
    int text = metrics.horizontalAdvance(QString(kMinNameChars, QLatin1Char('x')));
    auto fit = [&](const QString& name) {
        text = std::max(text, metrics.horizontalAdvance(name.left(kMaxNameChars)));
    };
    fit(currentText());
    for (int row = 0; row < m_model->rowCount(); ++row)
        fit(m_model->item(row, 0)->text());
    // The line edit's own margins, as two characters.
    text += 2 * metrics.horizontalAdvance(QLatin1Char('x'));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize contents(text, metrics.height());
    setMinimumWidth(
        style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).width());
}
