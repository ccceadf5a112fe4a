#pragma once

#include <QDialog>

#include <functional>

class QRadioButton;

// The language question of the first start. Picking a language runs the matching command and
// closes the dialog with the result Accepted; closing it otherwise picks nothing.
class TfrmLanguage : public QDialog
{
    Q_OBJECT
public:
    TfrmLanguage(std::function<void()> chooseRus, std::function<void()> chooseEng, QWidget *parent = nullptr);

    QRadioButton *RadioRus() const { return rbRus; }
    QRadioButton *RadioEng() const { return rbEng; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QRadioButton *rbRus;
    QRadioButton *rbEng;
    std::function<void()> chooseRus_;
    std::function<void()> chooseEng_;
};
