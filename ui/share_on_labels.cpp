/*
 * Builds the "Share on:" row: a grey caption, one LinkLabel per kSites entry in table order, and a
 * trailing stretch that keeps the labels packed to the left. When a label is clicked, it calls the
 * link and name functions at that moment and passes their results, with its site, to
 * presentation::ShareLinkAddress, then hands the address to OpenAddress.
 */
#include "ui/share_on_labels.h"

#include <QHBoxLayout>

#include "presentation/share_on.h"
#include "ui/link_label.h"

namespace vh::ui {
namespace {

using presentation::ShareSite;

struct SiteLabel {
  ShareSite site;
  const char* object_name;
};

constexpr SiteLabel kSites[] = {
    {ShareSite::kFacebook, "lblFacebook"},     {ShareSite::kTwitter, "lblTwitter"},
    {ShareSite::kFriendster, "lblFriendster"}, {ShareSite::kDigg, "lblDigg"},
    {ShareSite::kStumbleUpon, "lblStumbleUpon"},
};

}  // namespace

QWidget* ShareOnLabels(std::function<std::string()> link, std::function<std::string()> name) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("pnlShareOn"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  auto* caption = new QLabel(QStringLiteral("Share on:"));
  caption->setStyleSheet(QStringLiteral("color: #546e7a;"));
  line->addWidget(caption);
  for (const SiteLabel& site : kSites) {
    auto* label = new LinkLabel(site.object_name, QString::fromLatin1(presentation::ShareSiteLabel(site.site)));
    // Both functions are copied into the lambda, so they must stay callable as long as the row
    // lives. The row is the connection's context object, so the connection ends when the row is
    // destroyed.
    QObject::connect(label, &LinkLabel::clicked, row, [link, name, which = site.site] {
      OpenAddress(presentation::ShareLinkAddress(which, link(), name()));
    });
    line->addWidget(label);
  }
  line->addStretch();
  return row;
}

}  // namespace vh::ui
