/*
 * Checks the version line built from bundle keys, the camera extension's bundle layout, the
 * credits document's paragraph formatting, and the window set-up and label layout of the standard
 * and hidden about panels. The tests call the public static helpers and read the widgets back
 * through Qt's child lookup. labelTexts is the shared reader the panel tests index into.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "app/AboutPanel.h"
#include "app/SecretAboutPanel.h"
#include "app/SecretAboutView.h"
#include "app/VidlarkApp.h"
#include "platform/desktop/Bundle.h"
#include "platform/update/UpdateConfiguration.h"

namespace vidlark {
namespace {

// Labels with empty text are left out, so the indexes in the tests count only labels that show
// words; the order is whatever findChildren returns.
QStringList labelTexts(const QWidget& widget) {
  QStringList texts;
  for (const QLabel* label : widget.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      texts << label->text();
    }
  }
  return texts;
}

TEST(VersionStringTest, ShortVersionAndBuildFromTheBundleKeysWithTheirFallbacks) {
  // Missing keys fall back to 1.0 and ?, a missing dictionary acts like an empty one, a number
  // where a string belongs counts as missing, and empty strings are kept as they are, giving "
  // ()".
  const struct {
    std::optional<QVariantMap> info;
    QString expected;
  } cases[] = {
      {QVariantMap{{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "41"}}, "2.3 (41)"},
      {QVariantMap{}, "1.0 (?)"},
      {std::nullopt, "1.0 (?)"},
      {QVariantMap{{"CFBundleShortVersionString", "2.3"}}, "2.3 (?)"},
      {QVariantMap{{"CFBundleVersion", "41"}}, "1.0 (41)"},
      // A number where a string belongs is not a version.
      {QVariantMap{{"CFBundleShortVersionString", 2.3}, {"CFBundleVersion", qint64(41)}}, "1.0 (?)"},
      {QVariantMap{{"CFBundleShortVersionString", ""}, {"CFBundleVersion", ""}}, " ()"},
  };
  for (const auto& [info, expected] : cases) {
    EXPECT_EQ(VidlarkApp::versionString(info), expected);
  }
}

// With no argument versionString reads the running program's own bundle, which must carry the
// version and build number the build records for updates, as "version (build)".
TEST(VersionStringTest, TheRunningProgramsBundleCarriesTheBuildsVersion) {
  const update::UpdateConfiguration build = update::UpdateConfiguration::fromBuild();
  EXPECT_EQ(VidlarkApp::versionString(), build.currentVersion + " (" + QString::number(build.currentBuild) + ")");
}

// The extension's Info dictionary is read from its fixed place inside the main bundle; its
// executable name must equal its identifier, and its service name is that identifier plus
// ".service".
TEST(BundleLayoutTest, TheEmbeddedExtensionNamesItsIdentifierExecutableAndUnit) {
  const desktop::Bundle extension(desktop::Bundle::main().path() +
                                  "/Contents/Library/SystemExtensions/"
                                  "com.wexton.Vidlark.CameraExtension.systemextension");
  const std::optional<QVariantMap> info = extension.infoDictionary();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->value("CFBundleIdentifier"), QVariant(QString("com.wexton.Vidlark.CameraExtension")));
  EXPECT_EQ(info->value("CFBundleExecutable"), QVariant(QString("com.wexton.Vidlark.CameraExtension")));
  EXPECT_EQ(info->value("CMIOExtension").toMap().value("CMIOExtensionMachServiceName"),
            QVariant(QString("com.wexton.Vidlark.CameraExtension.service")));
  EXPECT_EQ(desktop::Bundle::main().infoDictionary()->value("CFBundleIdentifier"),
            QVariant(QString("com.wexton.Vidlark")));
}

TEST(AboutPanelTest, TheCreditsAreThreeCentredParagraphsTheFirstInBold) {
  const std::unique_ptr<QTextDocument> credits = AboutPanel::makeCredits();
  const struct {
    QString text;
    bool bold;
  } expected[] = {
      {"A private virtual camera for Vidlark.", true},
      {"Float an overlay image over your webcam feed, add a live lower-third bar with weather or custom text, and "
       "send it all to Zoom (or anything else) as its own camera called “Vidlark.”",
       false},
      {"Built backstage for The Harbor Lights Hour.", false},
  };
  // Exactly three blocks; the ASSERT stops the test before the walk below could step past the end
  // of the document.
  ASSERT_EQ(credits->blockCount(), 3);
  QTextBlock block = credits->begin();
  for (const auto& [text, bold] : expected) {
    EXPECT_EQ(block.text(), text);
    // Only the horizontal part of the alignment is compared, so a vertical flag set next to the
    // centring does not fail the check.
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << text.toStdString();
    EXPECT_EQ(block.blockFormat().bottomMargin(), 8);
    // A block with no fragments would pass the bold loop without checking anything, so each
    // paragraph must hold at least one fragment.
    ASSERT_FALSE(block.begin().atEnd());
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      EXPECT_EQ(fragment.fragment().charFormat().font().bold(), bold) << text.toStdString();
    }
    block = block.next();
  }
}

TEST(AboutPanelTest, TheStandardPanelShowsTheNameTheVersionLineAndTheCredits) {
  AboutPanel panel("2.3 (41)");
  EXPECT_EQ(panel.windowTitle(), "About Vidlark");
  EXPECT_TRUE(labelTexts(panel).contains("Vidlark"));
  EXPECT_TRUE(labelTexts(panel).contains("Version 2.3 (41)"));
  const auto* credits = panel.findChild<QTextEdit*>("credits");
  ASSERT_NE(credits, nullptr);
  EXPECT_TRUE(credits->toPlainText().startsWith("A private virtual camera for Vidlark.\n"));
  EXPECT_TRUE(credits->isReadOnly());
  // The first QLabel child is taken as the icon; value(0) gives null on an empty list, so the
  // ASSERT below catches that instead of a crash.
  const auto* icon = panel.findChildren<QLabel*>().value(0);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
  // The whole credits fit: nothing is cut off at the bottom.
  EXPECT_GE(credits->height(), static_cast<int>(credits->document()->size().height()));
}

TEST(SecretAboutPanelTest, TheHiddenPanelIsAFixedTitledWindowThatCanOnlyBeClosed) {
  // present() hands back one shared panel, as the address check at the end shows; since it is not
  // deleted on close, the reference stays usable after closing.
  SecretAboutPanel& panel = SecretAboutPanel::present();
  EXPECT_EQ(panel.windowTitle(), "About Vidlark");
  // Equal minimum and maximum sizes keep the panel at 340 x 560, and only the close button is
  // offered.
  EXPECT_EQ(panel.size(), QSize(340, 560));
  EXPECT_EQ(panel.minimumSize(), panel.maximumSize());
  const Qt::WindowFlags flags = panel.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(panel.testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(&SecretAboutPanel::present(), &panel);
}

TEST(SecretAboutPanelTest, TheViewReadsTopToBottomAndFitsItsWidth) {
  SecretAboutView view;
  view.adjustSize();
  EXPECT_EQ(view.width(), 340);
  const QStringList texts = labelTexts(view);
  // Nine labels: the name, the version, three pairs of a "With thanks to" heading and its
  // non-empty body at indexes 2-3, 4-5 and 6-7, and the closing line.
  ASSERT_EQ(texts.size(), 9);
  EXPECT_EQ(texts[0], "Vidlark");
  EXPECT_EQ(texts[1], VidlarkApp::versionString());
  for (int block = 0; block < 3; ++block) {
    EXPECT_TRUE(texts[2 + 2 * block].startsWith("With thanks to ")) << texts[2 + 2 * block].toStdString();
    EXPECT_FALSE(texts[3 + 2 * block].isEmpty());
  }
  EXPECT_EQ(texts[8], "You found the secret about panel. 🎬");
  // Everything fits inside the panel.
  EXPECT_LE(view.sizeHint().height(), SecretAboutPanel::kHeight);
  for (const QLabel* label : view.findChildren<QLabel*>()) {
    // 340 less 24 on each side leaves 292 pixels for the preferred width of any single label.
    EXPECT_LE(label->sizeHint().width(), 340 - 2 * 24) << label->text().toStdString();
  }
}

}  // namespace
}  // namespace vidlark
