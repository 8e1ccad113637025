// The drawing toolbar over the map's top left corner: the modes with their shortcut digits, the
// number of shapes with a button that clears them, and the sizes of the last shape.
import { For, Show, type Accessor, type JSX } from 'solid-js'
import { IconButton, Tooltip } from '../../shell/ui'
import { formatArea, formatLength } from './shape_measurements'
import { drawingModes, type DrawnShape } from './use_map_drawing'

// Written out whole (the style sheet's build finds utility classes only as literal text); these are
// the overlay-panel tokens, which the themes' contrast test holds to 4.5:1 whatever the map shows.
export const overlayClasses = {
  panel: 'bg-surface-raised-stronger-non-alpha text-text-base',
  strong: 'text-text-strong',
  selected: 'bg-surface-base-active text-text-strong',
  idle: 'text-text-base hover:bg-surface-raised-base-hover',
}

export interface MapDrawingToolbarProps {
  mode: Accessor<string>
  shapes: Accessor<DrawnShape[]>
  isInitialized: Accessor<boolean>
  onModeChange: (mode: string) => void
  onClear: () => void
}

export function MapDrawingToolbar(props: MapDrawingToolbarProps): JSX.Element {
  const last = () => props.shapes().at(-1)
  let toolbar: HTMLDivElement | undefined
  function clear() {
    // The button goes with the shapes. The focus stays with the toolbar (itself, where no tooltip
    // opens on it): fallen to the page, it would let the next mode digit reach the composer too.
    toolbar?.focus()
    props.onClear()
  }
  return (
    <Show when={props.isInitialized()}>
      <div ref={toolbar} tabIndex={-1} data-component="map-drawing-toolbar" class="absolute top-3 left-3 z-10 flex flex-col gap-1">
        <div data-slot="modes" class={`flex rounded-md border border-border-base shadow-md ${overlayClasses.panel}`}>
          <For each={drawingModes}>
            {(entry) => (
              <Tooltip value={`${entry.label} (${entry.shortcut})`} placement="bottom">
                <button
                  type="button"
                  data-slot="mode"
                  data-mode={entry.mode}
                  aria-pressed={props.mode() === entry.mode}
                  aria-label={entry.label}
                  class="h-8 w-8 rounded-md text-12-medium"
                  classList={{
                    [overlayClasses.selected]: props.mode() === entry.mode,
                    [overlayClasses.idle]: props.mode() !== entry.mode,
                  }}
                  onClick={() => props.onModeChange(entry.mode)}
                >
                  {entry.shortcut}
                </button>
              </Tooltip>
            )}
          </For>
        </div>
        <Show when={last()}>
          {(shape) => (
            <>
              <div
                data-slot="shape-count"
                class={`flex items-center justify-between gap-2 rounded-md border border-border-base py-1 pr-1 pl-3 shadow-md ${overlayClasses.panel}`}
              >
                <span class="text-12-regular">{`${props.shapes().length} hình vẽ`}</span>
                {/* Escape switches back to moving the map and leaves the shapes, so no key is named here. */}
                <Tooltip value="Xóa tất cả" placement="bottom">
                  <IconButton icon="close" variant="ghost" aria-label="Xóa tất cả" data-slot="clear" onClick={clear} />
                </Tooltip>
              </div>
              <div
                data-slot="measurements"
                class={`flex flex-col gap-0.5 rounded-md border border-border-base px-3 py-2 text-12-regular shadow-md ${overlayClasses.panel}`}
              >
                <Show when={shape().measurements.area !== undefined}>
                  <div data-slot="area">
                    Diện tích: <span class={`text-12-medium ${overlayClasses.strong}`}>{formatArea(shape().measurements.area!)}</span>
                  </div>
                </Show>
                <Show when={shape().measurements.perimeter !== undefined}>
                  <div data-slot="perimeter">{`Chu vi: ${formatLength(shape().measurements.perimeter!)}`}</div>
                </Show>
                <Show when={shape().measurements.length !== undefined}>
                  <div data-slot="length">
                    Chiều dài: <span class={`text-12-medium ${overlayClasses.strong}`}>{formatLength(shape().measurements.length!)}</span>
                  </div>
                </Show>
                <Show when={shape().measurements.radius !== undefined}>
                  <div data-slot="radius">{`Bán kính: ${formatLength(shape().measurements.radius!)}`}</div>
                </Show>
              </div>
            </>
          )}
        </Show>
      </div>
    </Show>
  )
}
