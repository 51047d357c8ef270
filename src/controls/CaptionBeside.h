// A check box without a caption of its own whose caption is one or more labels beside it (the
// standard finding lines): the box keeps its own width in its layout, so the labels stand right
// beside it however wide the page is, and a click on a label ticks the box as its caption would.
#pragma once
#include <initializer_list>

class QCheckBox;
class QLabel;

namespace hemora {

void captionBeside(QCheckBox* box, std::initializer_list<QLabel*> captions);
// Once the captions got their texts: a box whose captions are all empty says nothing and is hidden,
// unticked, so no empty line is stored.
void hideWithoutCaption(QCheckBox* box, std::initializer_list<QLabel*> captions);

}  // namespace hemora
