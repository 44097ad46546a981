#include "app/SettingsForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/SystemFont.h"

namespace vidlark::form {

QVBoxLayout* makeForm(QWidget& tab) {
  auto* outer = new QVBoxLayout(&tab);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(&tab);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* page = new QWidget(scroll);
  auto* form = new QVBoxLayout(page);
  // Tight enough that the General tab, its danger zone included, shows whole in the window's fixed height.
  form->setContentsMargins(16, 8, 16, 8);
  form->setSpacing(8);
  form->addStretch(1);
  scroll->setWidget(page);
  return form;
}

QGroupBox* addSection(QVBoxLayout& form, const QString& title) {
  auto* section = new QGroupBox(title);
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(10, 4, 10, 4);
  layout->setSpacing(6);
  // Before the stretch that keeps the sections at the top.
  form.insertWidget(form.count() - 1, section);
  return section;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
  QLabel* label = plainLabel(text, parent);
  label->setFont(systemFont(TextStyle::caption));
  label->setWordWrap(true);
  // The secondary grey of whichever appearance the window has, followed when it changes.
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

void setTextColor(QLabel& label, const QColor& colour) {
  QPalette palette = label.palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::PlaceholderText}) {
    palette.setColor(role, colour);
  }
  label.setPalette(palette);
}

}  // namespace vidlark::form
