// The sprite name box's validator: control characters (C0, DEL, C1) are dropped where they come in.
#include "mainwindow/sprite_name_validator.h"

namespace grivane {

QValidator::State SpriteNameValidator::validate(QString& input, int& position) const {
    QString kept;
    kept.reserve(input.size());
    int keptPosition = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const char16_t c = input[i].unicode();
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            if (i < position) --keptPosition;
            continue;
        }
        kept += input[i];
    }
    input = kept;
    position = keptPosition;
    return Acceptable;
}

}  // namespace grivane
