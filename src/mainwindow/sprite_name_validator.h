// The sprite name box's rule: no control characters, which would break the text's lines.
#pragma once

#include <QString>
#include <QValidator>

namespace grivane {

// Every other character is taken, as the name is used verbatim; typed or pasted control
// characters (below U+0020, and DEL) are dropped and the rest of the text kept.
class SpriteNameValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

}  // namespace grivane
