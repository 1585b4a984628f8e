# The layers of src/, lowest first: the folders under src/ each one holds and
# the layers below it that it uses directly. A file may include only files of
# its own layer and of the layers its layer uses, directly or through another.
# The compiler holds each layer to that (tolm_layer_root, below); the CTest
# test "layers" (cmake/check_layers.cmake) also fails on any other include,
# relative ones among them, and src/CMakeLists.txt refuses a layer that uses
# one above it.
set(TOLM_LAYERS base platform matrix_client content chat widgets features app)

set(TOLM_LAYER_base_FOLDERS base)                    # feeds, clock, errors, registry
set(TOLM_LAYER_base_USES)

set(TOLM_LAYER_platform_FOLDERS platform)            # OS facilities behind interfaces
set(TOLM_LAYER_platform_USES base)

set(TOLM_LAYER_matrix_client_FOLDERS matrix_client)  # Matrix client-server API and store
set(TOLM_LAYER_matrix_client_USES platform)

set(TOLM_LAYER_content_FOLDERS content l10n)         # message content, formatted text, messages
set(TOLM_LAYER_content_USES base)

set(TOLM_LAYER_chat_FOLDERS data vantor_net)         # the chat service and its stores
set(TOLM_LAYER_chat_USES matrix_client content)

set(TOLM_LAYER_widgets_FOLDERS widgets)              # shared screen elements
set(TOLM_LAYER_widgets_USES chat)

set(TOLM_LAYER_features_FOLDERS features)            # screens and their view state
set(TOLM_LAYER_features_USES chat widgets)
# Inside features a folder includes only folders below it, highest first:
#   home, desktop, agent, chat_list, conversation, chat_info, telegram_manage, groups,
#   profile, settings, accounts, auth, input, panels, updates, window, passcode, player,
#   notifications/push, stickers, contacts, media/chat, connection, diagnostics,
#   wallpaper, calls, location (the pairs still include each other).
# A screen opens another as a section of the pane (widgets/chat_pane.h),
# never by its header.

set(TOLM_LAYER_app_FOLDERS app)                      # start-up and the composition root
set(TOLM_LAYER_app_USES features)

# Inside a layer, folders too stand on one another one way. The folders of
# TOLM_CYCLE_FREE_FOLDER (each folder right under it) form no include cycle,
# however long; and of each pair below, "upper lower", the files right in
# lower (not in its subfolders) never include a file right in upper. The
# layers tests check both (cmake/check_layers.cmake, the rules cycles and
# one_way).
set(TOLM_CYCLE_FREE_FOLDER features)
set(TOLM_FOLDERS_ONE_WAY
  features/chat features/media                # bubbles show media; media knows no bubble
  features/push features/notifications        # the push path builds notification centres
  data/telegram data)                         # the bridge readers fill the service's records

# The layer and every layer it stands on, into the variable out.
function(tolm_layer_closure layer out)
  set(todo ${layer})
  set(done)
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST done)
      list(APPEND done ${next})
      list(APPEND todo ${TOLM_LAYER_${next}_USES})
    endif()
  endwhile()
  set(${out} ${done} PARENT_SCOPE)
endfunction()

# Makes the include root of a layer, a folder of the build tree that holds a
# link to every header of the layer and of the layers it stands on, under the
# path it has in src, and nothing else; sets out to it. A layer's library
# compiles against its own root only, so a file that includes a header of a
# layer above its own finds no such file. Each header is linked on its own,
# in real folders: through a link to a folder, ".." would lead back into src
# and so to every layer. Links of headers that are gone are removed.
set(TOLM_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer_roots)
function(tolm_layer_root layer src out)
  set(root ${TOLM_LAYER_ROOTS}/${layer})
  tolm_layer_closure(${layer} layers)
  set(wanted)
  foreach(used ${layers})
    foreach(folder ${TOLM_LAYER_${used}_FOLDERS})
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${src} ${src}/${folder}/*.h)
      list(APPEND wanted ${headers})
    endforeach()
  endforeach()
  foreach(header ${wanted})
    set(wanted_${header} ON)
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  foreach(header ${present})
    if(NOT wanted_${header})
      file(REMOVE ${root}/${header})
    endif()
  endforeach()
  foreach(header ${wanted})
    if(NOT IS_SYMLINK ${root}/${header})
      get_filename_component(folder ${root}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${src}/${header} ${root}/${header} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Links target to the objects of a layer and every layer it stands on, and
# compiles it against that layer's include root, for programs that do
# without App (a program linking App must not call this).
function(tolm_use_layer target layer)
  tolm_layer_closure(${layer} layers)
  list(TRANSFORM layers PREPEND tolm_)
  target_link_libraries(${target} PRIVATE ${layers})
  target_include_directories(${target} PRIVATE ${TOLM_LAYER_ROOTS}/${layer})
endfunction()
