/*
 * Builds the Events page and runs its reads. A new day, a kind clicked in the tree, the refresh
 * picture or a finished Empty each build or reuse an app::EventQuery and pass it to Fill. Fill
 * keeps the query in query_, clears the list and calls the list_events command, whose answer comes
 * back through ToWindow to ShowEvents. The counter reading_ numbers each request so that only the
 * newest answer is shown. ShowEvents fills the table, and ShowDetail copies one row's type, name
 * and path into the panel below it.
 */
#include "ui/events_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "presentation/event_kinds.h"
#include "presentation/history_texts.h"
#include "ui/centre_page.h"
#include "ui/gui_thread.h"
#include "ui/history_pictures.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

// On a node of the tree: its place in the kinds of events.
constexpr int kKindRole = Qt::UserRole;

// The order of these columns must match the Column enum, because ShowDetail reads cells back by
// kType, kName and kPath.
constexpr ReportColumn kColumns[] = {
    {"Time", 130, Qt::AlignLeft, false},    {"Type", 44, Qt::AlignHCenter, false},
    {"Event", 60, Qt::AlignHCenter, false}, {"Name", 96, Qt::AlignLeft, true},
    {"Size", 72, Qt::AlignRight, false},    {"Path", 0, Qt::AlignLeft, false},
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

EventsPage::EventsPage(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  DressPage(*this, "frmEvents", "Events");

  auto* jump = new QLabel(QStringLiteral("Jump to"));
  jump->setStyleSheet(QStringLiteral("color: #37474f; font-weight: bold;"));
  date_ = new QDateEdit(QDate::currentDate());
  date_->setObjectName(QStringLiteral("dtpEvents"));
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  date_->setMinimumWidth(120);

  tree_ = HistoryTree(kEventPictureSize);
  tree_->setFixedWidth(178);
  tree_->setIndentation(12);
  // The tree is filled before its currentItemChanged is connected below, so building it sends no
  // query.
  BuildTree();
  list_ = new ReportList("lvVanehold", kColumns);
  auto* lists = new QHBoxLayout();
  lists->setSpacing(10);
  lists->addWidget(tree_);
  lists->addWidget(list_, 1);

  auto* refresh = new NavigationPicture(QStringLiteral("imgRefresh"), this);
  refresh->setToolTip(QStringLiteral("Read the events again"));
  auto* empty = new NavigationPicture(QStringLiteral("imgEmpty"), this);
  empty->setToolTip(QStringLiteral("Clear the record of events"));
  // The buttons share the picker's row, so the whole tree of kinds fits below it.
  auto* top = new QHBoxLayout();
  top->setSpacing(8);
  top->addWidget(jump);
  top->addWidget(date_);
  top->addStretch();
  top->addWidget(refresh);
  top->addWidget(empty);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);
  column->addLayout(top);
  column->addLayout(lists, 1);
  column->addWidget(BuildDetail());
  waiting_ = new WaitingPanel(list_, QStringLiteral("Please wait..."));

  // A new day queries the second entry of EventKinds for that day, whatever kind the tree shows.
  connect(date_, &QDateEdit::dateChanged, this, [this] {
    Fill(presentation::EventQueryOf(presentation::EventKinds()[1], DateKey()));
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { ChooseKind(node); });
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
    // Only a selected row, 0 or more, updates the detail; otherwise the panel keeps what it
    // showed.
    if (const int row = list_->SelectedRow(); row >= 0) ShowDetail(row);
  });
  // Fill takes its query by value, so passing query_ copies it before Fill moves the copy back
  // into query_.
  connect(refresh, &NavigationPicture::clicked, this, [this] { Fill(query_); });
  connect(empty, &NavigationPicture::clicked, this, &EventsPage::Empty);

  Fill(presentation::EventQueryOf(presentation::EventKinds()[1], DateKey()));
}

// Each kind's parent is looked for only among the kinds before it, matched by caption, and the
// first match wins. A kind whose parent is not found there goes at the top level, so EventKinds
// must list every parent before its children.
void EventsPage::BuildTree() {
  const auto kinds = presentation::EventKinds();
  std::vector<QTreeWidgetItem*> nodes;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const presentation::EventKind& kind = kinds[i];
    QTreeWidgetItem* parent = nullptr;
    for (std::size_t p = 0; p < i && parent == nullptr; ++p)
      if (std::string_view(kinds[p].caption) == kind.parent) parent = nodes[p];
    auto* node = parent ? new QTreeWidgetItem(parent, {QString::fromLatin1(kind.caption)})
                        : new QTreeWidgetItem(tree_, {QString::fromLatin1(kind.caption)});
    node->setIcon(0, QIcon(DrawEventPicture(kind.picture)));
    // This index into EventKinds is what ChooseKind later reads to find the node's kind.
    node->setData(0, kKindRole, static_cast<int>(i));
    nodes.push_back(node);
  }
  tree_->expandAll();
}

QWidget* EventsPage::BuildDetail() {
  auto* detail = new QWidget();
  detail->setObjectName(QStringLiteral("pnlDetail"));
  detail->setAttribute(Qt::WA_StyledBackground);
  detail->setStyleSheet(QStringLiteral("#pnlDetail { background: #f7f9fb; border: 1px solid #e3e8ec; border-radius: 6px; }"));
  detail->setFixedHeight(56);
  picture_ = new QLabel();
  picture_->setObjectName(QStringLiteral("imgFolder"));
  picture_->setFixedSize(kDetailPictureSize, kDetailPictureSize);
  name_ = new QLabel();
  name_->setObjectName(QStringLiteral("lblAName"));
  name_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13px; color: #263238;"));
  path_ = new QLabel();
  path_->setObjectName(QStringLiteral("lblDesc"));
  path_->setStyleSheet(QStringLiteral("color: #455a64;"));
  path_->setWordWrap(true);
  path_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  no_events_ = new QLabel(QStringLiteral("No events to show."));
  no_events_->setObjectName(QStringLiteral("lblNoEvents"));
  no_events_->setStyleSheet(QStringLiteral("color: #90a4ae;"));
  no_events_->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(no_events_);
  texts->addWidget(name_);
  texts->addWidget(path_, 1);
  auto* row = new QHBoxLayout(detail);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  row->addWidget(picture_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  return detail;
}

std::string EventsPage::DateKey() const {
  const QDate day = date_->date();
  return presentation::EventDateKey(day.year(), static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

void EventsPage::ChooseKind(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  // BuildTree stored this index under kKindRole on every node, so it lies within EventKinds.
  const presentation::EventKind& kind = presentation::EventKinds()[static_cast<std::size_t>(node->data(0, kKindRole).toInt())];
  if (*kind.parent == '\0') return;  // the root lists nothing and leaves the list as it is
  Fill(presentation::EventQueryOf(kind, DateKey()));
}

// Each call clears the list at once. Without a list_events command the list stays empty, no wait
// is started and eventsShown is not emitted.
void EventsPage::Fill(app::EventQuery query) {
  query_ = std::move(query);
  list_->Clear();
  if (!commands_.list_events) return;
  waiting_->Start();
  // Every request gets the next number, kept in reading_. If the day changes twice quickly, the
  // first request has 1 and the second has 2. When answer 1 arrives late, reading_ is already 2,
  // so it is dropped, and only answer 2 ends the wait and fills the list.
  const std::uint64_t reading = ++reading_;
  commands_.list_events(query_, ToWindow<std::vector<app::EventRow>, EventsPage>(
                                    this, [reading](EventsPage& page, std::vector<app::EventRow> rows) {
                                      if (page.reading_ != reading) return;
                                      page.waiting_->End();
                                      page.ShowEvents(rows);
                                      Q_EMIT page.eventsShown();
                                    }));
}

void EventsPage::ShowEvents(const std::vector<app::EventRow>& rows) {
  list_->Clear();
  const char separator = UserDecimalSeparator();
  // Only the first 19 characters of the time are kept, and substr keeps all of a shorter string. A
  // size of 0 leaves its cell blank.
  for (const app::EventRow& row : rows)
    list_->AddRow({Text(row.time.substr(0, 19)), Text(row.logtype), Text(presentation::EventWord(row.act)), Text(row.name),
                   row.size == 0 ? QString() : Text(presentation::SizeText(row.size, separator)), Text(row.local_path)});
  // The panel shows the first row without selecting it in the list, or the empty-list note when
  // there are no rows.
  ShowDetail(rows.empty() ? -1 : 0);
}

void EventsPage::ShowDetail(int row) {
  const bool shown = row >= 0 && row < list_->rowCount();
  // An out-of-range row hides the picture and texts; the note below appears only when the list has
  // no rows at all.
  for (QLabel* label : {picture_, name_, path_}) label->setVisible(shown);
  no_events_->setVisible(list_->rowCount() == 0);
  if (!shown) return;
  // The folder picture is chosen when the Type cell reads exactly "folder"; any other type gets
  // the other picture.
  picture_->setPixmap(DrawEventSubjectPicture(list_->Text(row, kType) == QStringLiteral("folder")));
  name_->setText(list_->Text(row, kName));
  path_->setText(list_->Text(row, kPath));
}

void EventsPage::Empty() {
  if (!commands_.empty_events) return;
  if (!questions_.ask(this, presentation::EmptyEventsQuestion(), QMessageBox::Information)) return;
  // The answer's bool is ignored: the current query is read again whether or not the record was
  // emptied.
  commands_.empty_events(ToWindow<bool, EventsPage>(this, [](EventsPage& page, bool) { page.Fill(page.query_); }));
}

}  // namespace vh::ui
