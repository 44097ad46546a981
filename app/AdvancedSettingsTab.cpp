/*
 * Lays out the Advanced tab in three sections. The camera-extension section is built once: its
 * buttons call the ExtensionManager directly, and its status line follows the manager's
 * statusTextChanged. The runtime and embedded-extension sections are emptied and rebuilt by
 * rebuildRuntime and rebuildEmbedded, first in the constructor and then on every showEvent, after
 * the embedded extensions have been rescanned from the bundle path.
 */
#include "app/AdvancedSettingsTab.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ExtensionManager.h"
#include "app/SettingsForm.h"
#include "app/ShellTexts.h"
#include "platform/desktop/Bundle.h"

namespace vidlark {
namespace {

// Empties a section, so that it can be filled afresh.
void clear(QWidget& section) {
  // Takes every item out of the section's layout. Widgets are deleted at the top level and one
  // level down, inside nested layouts such as the form rows from formRows. Deleting the item also
  // frees an emptied nested layout.
  QLayout* layout = section.layout();
  while (layout->count() > 0) {
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* widget = item->widget()) {
      delete widget;
    }
    if (QLayout* inner = item->layout()) {
      while (inner->count() > 0) {
        QLayoutItem* child = inner->takeAt(0);
        if (QWidget* widget = child->widget()) {
          delete widget;
        }
        delete child;
      }
    }
    delete item;
  }
}

// Appends a new form layout to the section and returns it; the static_cast takes the section's
// layout to be a QVBoxLayout.
QFormLayout* formRows(QWidget& section) {
  auto* rows = new QFormLayout();
  rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  rows->setLabelAlignment(Qt::AlignLeft);
  static_cast<QVBoxLayout*>(section.layout())->addLayout(rows);
  return rows;
}

// A wrapping, selectable plain-text value; the default, invalid colour leaves the text in its
// normal colour.
QLabel* value(const QString& text, QWidget& section, const QColor& colour = QColor()) {
  QLabel* label = form::plainLabel(text, &section);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  if (colour.isValid()) {
    form::setTextColor(*label, colour);
  }
  return label;
}

// A labelled row of plain text; the label is made first, so the section's children read in row order.
void addRow(QFormLayout& rows, QWidget& section, const QString& label, const QString& text,
            const QColor& colour = QColor()) {
  QLabel* name = form::plainLabel(label, &section);
  rows.addRow(name, value(text, section, colour));
}

}  // namespace

AdvancedSettingsTab::AdvancedSettingsTab(ExtensionManager& extensionManager, QString bundlePath, QString installPrefix,
                                         QWidget* parent)
    : QWidget(parent),
      manager_(extensionManager),
      bundlePath_(std::move(bundlePath)),
      installPrefix_(std::move(installPrefix)) {
  QVBoxLayout* form = form::makeForm(*this);

  QGroupBox* extension = form::addSection(*form, ShellTexts::cameraExtensionSection());
  auto* buttons = new QHBoxLayout();
  activate_ = new QPushButton(ShellTexts::activate(), extension);
  activate_->setToolTip(ShellTexts::activateHelp());
  deactivate_ = new QPushButton(ShellTexts::deactivate(), extension);
  deactivate_->setToolTip(ShellTexts::deactivateHelp());
  buttons->addWidget(activate_);
  buttons->addWidget(deactivate_);
  buttons->addStretch(1);
  static_cast<QVBoxLayout*>(extension->layout())->addLayout(buttons);
  // Starts from the manager's current text; the statusTextChanged connection below keeps it up to
  // date after that.
  status_ = form::caption(manager_.statusText(), extension);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  extension->layout()->addWidget(status_);
  // The note is created only when the extension does not start at login; otherwise untilLogOut_
  // stays null, which is what untilLogOutNote returns.
  if (!manager_.startsExtensionAtLogin()) {
    untilLogOut_ = form::caption(ShellTexts::extensionUntilLogOut(), extension);
    form::setTextColor(*untilLogOut_, form::orange());
    extension->layout()->addWidget(untilLogOut_);
  }
  setUpDevice_ = new QPushButton(ShellTexts::openCameraDeviceSetUp(), extension);
  setUpDevice_->setToolTip(ShellTexts::openCameraDeviceSetUpHelp());
  setUpDevice_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  extension->layout()->addWidget(setUpDevice_);
  extension->layout()->addWidget(form::caption(ShellTexts::openCameraDeviceSetUpCaption(), extension));

  connect(activate_, &QPushButton::clicked, &manager_, &ExtensionManager::activate);
  // Deactivate always names the application's own extension identifier.
  connect(deactivate_, &QPushButton::clicked, &manager_,
          [this] { manager_.deactivate(QString::fromLatin1(ExtensionManager::kExtensionIdentifier)); });
  connect(setUpDevice_, &QPushButton::clicked, &manager_, &ExtensionManager::openSystemSettings);
  // The status line follows every change; a failure's reason is part of it.
  connect(&manager_, &ExtensionManager::statusTextChanged, status_, &QLabel::setText);

  runtime_ = form::addSection(*form, ShellTexts::runtimeSection());
  embedded_ = form::addSection(*form, ShellTexts::embeddedExtensionSection());
  // Before the first show, embeddedExtensions_ is still empty, so the embedded section starts with
  // the red no-extension notice.
  rebuildRuntime();
  rebuildEmbedded();
}

// Trailing slashes are dropped before one is appended, so "/Applications" and "/Applications/"
// both match "/Applications/Vidlark.app", while "/ApplicationsOld/x" and "/Applications" itself do
// not. An empty prefix, or one made only of slashes, becomes "/", so any absolute path counts as
// inside.
bool AdvancedSettingsTab::isInstalledUnder(const QString& bundlePath, const QString& installPrefix) {
  QString prefix = installPrefix;
  while (prefix.endsWith(QLatin1Char('/'))) {
    prefix.chop(1);
  }
  return bundlePath.startsWith(prefix + QLatin1Char('/'));
}

void AdvancedSettingsTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Read afresh each time the tab comes on screen.
  embeddedExtensions_ = scanEmbeddedExtensions(bundlePath_);
  rebuildRuntime();
  rebuildEmbedded();
}

void AdvancedSettingsTab::rebuildRuntime() {
  clear(*runtime_);
  QFormLayout* rows = formRows(*runtime_);
  rows->addRow(form::plainLabel(ShellTexts::bundlePath(), runtime_), value(bundlePath_, *runtime_));
  // Inside the prefix shows a green yes; outside shows an orange no, followed by the install
  // caption.
  const bool installed = isInstalledUnder(bundlePath_, installPrefix_);
  rows->addRow(
      form::plainLabel(ShellTexts::inInstallPrefix(installPrefix_), runtime_),
      value(installed ? ShellTexts::yes() : ShellTexts::no(), *runtime_, installed ? form::green() : form::orange()));
  if (!installed) {
    // The caption goes after the first form rows; the identifier row gets its own form layout
    // below it, so the caption sits between the two.
    runtime_->layout()->addWidget(form::caption(ShellTexts::installCaption(installPrefix_), runtime_));
  }
  // A missing or unreadable Info dictionary, or an identifier that is not a string, shows the
  // unknown text.
  const std::optional<QVariantMap> info = desktop::Bundle(bundlePath_).infoDictionary();
  const QVariant identifier = info ? info->value(QStringLiteral("CFBundleIdentifier")) : QVariant();
  auto* idRows = formRows(*runtime_);
  idRows->addRow(
      form::plainLabel(ShellTexts::appBundleID(), runtime_),
      value(identifier.typeId() == QMetaType::QString ? identifier.toString() : ShellTexts::unknown(), *runtime_));
}

void AdvancedSettingsTab::rebuildEmbedded() {
  clear(*embedded_);
  // With nothing found, the section holds only the red notice and no form rows.
  if (embeddedExtensions_.empty()) {
    embedded_->layout()->addWidget(value(ShellTexts::noEmbeddedExtension(), *embedded_, form::red()));
    return;
  }
  QFormLayout* rows = formRows(*embedded_);
  const QString expected = QString::fromLatin1(ExtensionManager::kExtensionIdentifier);
  // Each extension adds two rows. Its identifier is green only when it equals the manager's
  // extension identifier, and red when it differs or is missing.
  for (const EmbeddedExtensionInfo& info : embeddedExtensions_) {
    const QString identifier = info.bundleIdentifier.value_or(ShellTexts::missing());
    addRow(*rows, *embedded_, ShellTexts::bundleID(), identifier,
           info.bundleIdentifier == expected ? form::green() : form::red());
    addRow(*rows, *embedded_, ShellTexts::machService(), info.machServiceName.value_or(ShellTexts::missing()));
  }
}

}  // namespace vidlark
