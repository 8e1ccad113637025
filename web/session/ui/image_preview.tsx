// One image shown large, as the content of a dialog opened through the dialog manager.
import { Dialog as Kobalte } from '@kobalte/core/dialog'
import type { JSX } from 'solid-js'
import { IconButton } from '../../shell/ui'

export function ImagePreview(props: { src: string; alt?: string }): JSX.Element {
  return (
    <div data-component="image-preview">
      <div data-slot="image-preview-container">
        <Kobalte.Content data-slot="image-preview-content">
          <div data-slot="image-preview-header">
            <Kobalte.CloseButton as={IconButton} icon="close" variant="ghost" data-slot="image-preview-close" aria-label="Close" />
          </div>
          <div data-slot="image-preview-body">
            <img data-slot="image-preview-image" src={props.src} alt={props.alt ?? 'Image preview'} />
          </div>
        </Kobalte.Content>
      </div>
    </div>
  )
}
