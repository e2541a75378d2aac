// Build-time tool: renders the files a desktop installation needs from the
// programs' own code, so that there is one drawing of each icon and the
// default chart template is the one DK590 itself would write.
//   render_desktop_assets OUTDIR
// writes OUTDIR/icons/hicolor/<n>x<n>/apps/{dk590,pellorvane}.png and
// OUTDIR/dk590/template/graph.ghf.

#include "dk590/windows/frm_graph.h"
#include "files/dk590_settings.h"
#include "ui_common/chart_preset.h"
#include "ui_common/program_icon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool fail(const QString& what)
{
    std::fprintf(stderr, "render_desktop_assets: %s\n", qPrintable(what));
    return false;
}

bool renderIcons(const QDir& out)
{
    const struct {
        ui::ProgramIcon icon;
        const char* name;
    } programs[] = {{ui::ProgramIcon::Dk590, "dk590"}, {ui::ProgramIcon::Pellorvane, "pellorvane"}};
    for (const int size : ui::kProgramIconSizes) {
        const QString folder = out.filePath(QStringLiteral("icons/hicolor/%1x%1/apps").arg(size));
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create %1").arg(folder));
        for (const auto& program : programs) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(program.name) + QStringLiteral(".png"));
            if (!ui::paintProgramIcon(program.icon, size).save(path, "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(path));
        }
    }
    return true;
}

// The template of a first start: the real-time graph, the first chart DK590
// makes, prepared with the default settings in an empty data folder.
bool renderChartTemplate(const QDir& out)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const files::Dk590Settings defaults;
    {
        dk590::TfrmGraph graph(scratch.path());
        const QString problem = graph.prepareRealTime(defaults.maxScale, defaults.minScale);
        if (!problem.isEmpty())
            return fail(problem);
    }
    const QString folder = out.filePath(QStringLiteral("dk590/template"));
    const QString target = QDir(folder).filePath(QStringLiteral("graph.ghf"));
    QFile::remove(target);
    if (!QDir().mkpath(folder) || !QFile::copy(ui::chartTemplatePath(scratch.path()), target))
        return fail(QStringLiteral("cannot write %1").arg(target));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawn without a display, wherever the build runs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: render_desktop_assets OUTDIR\n", stderr);
        return 2;
    }
    const QDir out(args.at(1));
    return renderIcons(out) && renderChartTemplate(out) ? 0 : 1;
}
