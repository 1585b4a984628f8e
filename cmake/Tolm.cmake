# Shared build settings for the project's own targets.

# Warnings apply to our code only; third-party headers come in as system includes.
# CI turns TOLM_WERROR on (scripts/build does when CI=true), so no warning lands.
option(TOLM_WERROR "Treat compiler warnings in our own code as errors" OFF)
function(tolm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion
    -Wno-missing-field-initializers)
  # Clang's -Wconversion also warns on sign changes, which GCC's does not.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
  endif()
  if(TOLM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Three precompiled headers for the heavy, stable headers every file pulls in:
# one built for tolm_base and reused by the layers below the screens (all
# compile with the same flags: tolm_external); one built for tolm_widgets
# with the Qt Gui and Widgets classes most screen files use added, reused by
# tolm_features and App; and one built for TestSupport with both and
# GoogleTest, reused by every test program (all declared in
# tests/CMakeLists.txt, so they share Qt's test definitions). A precompiled
# header is large (~200 MB) and slow to build, so none is built twice. The
# Gui and Widgets part saves each screen or test file about as long as the
# precompiled header takes to load, and makes the larger one no slower to
# load.
set(TOLM_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QDateTime> <QtCore/QTimer>
  <QtCore/QDir> <QtCore/QFile>
  <nlohmann/json.hpp>
  <QCoroTask>
  <functional> <memory> <optional> <string> <vector> <map> <unordered_map>)
set(TOLM_PCH_GUI_HEADERS
  <QtCore/QPointer> <QtCore/QUrl> <QtCore/QRegularExpression> <QtCore/QFileInfo>
  <QtGui/QPainter> <QtGui/QPainterPath> <QtGui/QImage> <QtGui/QColor> <QtGui/QFontMetrics>
  <QtGui/QMouseEvent> <QtGui/QKeyEvent> <QtGui/QTextLayout>
  <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QBoxLayout> <QtWidgets/QLabel>
  <QtWidgets/QAbstractButton> <QtWidgets/QPushButton> <QtWidgets/QToolButton> <QtWidgets/QLineEdit>
  <QtWidgets/QScrollBar> <QtWidgets/QScrollArea> <QtWidgets/QDialog> <QtWidgets/QMenu>)
function(tolm_pch target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()  # and no dependency on the target that would have built it
  elseif(target STREQUAL "tolm_base")
    target_precompile_headers(${target} PRIVATE ${TOLM_PCH_HEADERS})
  elseif(target STREQUAL "tolm_widgets")
    target_precompile_headers(${target} PRIVATE ${TOLM_PCH_HEADERS} ${TOLM_PCH_GUI_HEADERS})
  elseif(target STREQUAL "TestSupport")
    target_precompile_headers(${target} PRIVATE ${TOLM_PCH_HEADERS} ${TOLM_PCH_GUI_HEADERS}
      <gtest/gtest.h> <gmock/gmock.h>)
  elseif(target MATCHES "^test_")
    target_precompile_headers(${target} REUSE_FROM TestSupport)
  elseif(target STREQUAL "tolm_features" OR target STREQUAL "App")
    target_precompile_headers(${target} REUSE_FROM tolm_widgets)
  else()
    target_precompile_headers(${target} REUSE_FROM tolm_base)
  endif()
endfunction()
