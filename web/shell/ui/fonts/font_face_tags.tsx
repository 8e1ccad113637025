// Puts the font faces and the preload links for the first-paint fonts into the document head.
import { For, onCleanup } from 'solid-js'
import { Portal } from 'solid-js/web'
import { fontFaceCss, preloadFontUrls } from './font_faces'

export function FontFaces() {
  const style = document.createElement('style')
  style.id = 'qn-font-faces'
  style.textContent = fontFaceCss()
  document.head.appendChild(style)
  onCleanup(() => style.remove())
  return (
    <Portal mount={document.head}>
      <For each={preloadFontUrls()}>{(href) => <link rel="preload" as="font" type="font/woff2" crossorigin="anonymous" href={href} />}</For>
    </Portal>
  )
}
