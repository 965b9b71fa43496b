/*
 * Declares a MessageSink that shows every message as a modal box. The parent widget is held
 * without ownership and can be replaced later; a null parent falls back to the active window.
 */
#pragma once

#include "data/messagesink.h"

class QWidget;

namespace qandor {

// Message and confirmation boxes on screen, captioned "系统提示".
class MessageBoxSink final : public MessageSink {
public:
    explicit MessageBoxSink(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    void show(const QString &text, MessageKind kind) override;
    bool ask(const QString &text, QuestionKind kind) override;
    void showError(const QString &text, const QString &details) override;

private:
    QWidget *m_parent;
};

} // namespace qandor
