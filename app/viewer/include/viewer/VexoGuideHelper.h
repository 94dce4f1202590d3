// Opens the local HTML user guide, "index.html" in the Resources folder beside the executable's
// folder, at a section anchor, with the desktop's default handler for the file.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class VexoGuideHelperPrivate;

class VexoGuideHelper : public QObject {
    Q_OBJECT
public:
    // defaultSection: the anchor "VEXO_TARGET_SECTION" stands for, without "#".
    explicit VexoGuideHelper(QString defaultSection, QObject* parent = nullptr);
    ~VexoGuideHelper() override;

    // "VEXO_TARGET_SECTION" gives the default section, "" stays empty, anything else is kept;
    // a non-empty result always begins with "#".
    QString getSection(const QString& section) const;
    // Local path of the guide file (it may not exist).
    QString guideLoc() const { return m_guideLoc; }

public slots:
    // GUI thread. Returns once the handler is launched; a missing guide launches nothing.
    void open(const QString& section);
    void open();

private:
    QString m_defaultSection;
    QString m_guideLoc;
    std::unique_ptr<VexoGuideHelperPrivate> d;
};
