// The draft's attachments as thumbnails above the editor, and the overlay shown while files are dragged over the window.
import { For, Show, type JSX } from 'solid-js'
import { Icon } from '../../shell/ui'
import type { ImagePart } from '../prompt_types'

export function AttachmentThumbnails(props: { images: readonly ImagePart[]; onRemove: (id: string) => void }): JSX.Element {
  return (
    <Show when={props.images.length > 0}>
      <div data-slot="composer-attachments">
        <For each={props.images}>
          {(image) => (
            <div data-slot="composer-attachment" data-mime={image.mime}>
              <Show
                when={image.mime.startsWith('image/')}
                fallback={
                  <div data-slot="composer-attachment-file">
                    <Icon name="folder" />
                  </div>
                }
              >
                <img data-slot="composer-attachment-image" src={image.dataUrl} alt={image.filename} />
              </Show>
              <button
                type="button"
                data-slot="composer-attachment-remove"
                aria-label={`Remove ${image.filename}`}
                onClick={() => props.onRemove(image.id)}
              >
                <Icon name="close" size="small" />
              </button>
              <div data-slot="composer-attachment-name">{image.filename}</div>
            </div>
          )}
        </For>
      </div>
    </Show>
  )
}

export function DropOverlay(): JSX.Element {
  return (
    <div data-slot="composer-drop-overlay">
      <Icon name="photo" size="large" />
      <span>Drop images or data files here</span>
    </div>
  )
}
