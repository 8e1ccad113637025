import { Show, type JSX } from 'solid-js'
import { formatError } from './format_error'
import { usePlatform } from './platform'

/** Full-window page for an error the page cannot go on from; its one recovery is the restart. */
export function ErrorPage(props: { error: unknown }): JSX.Element {
  const platform = usePlatform()
  const restart = () => {
    platform.restart?.().catch((error) => console.error('[ErrorPage] restart failed:', formatError(error)))
  }
  return (
    <div data-component="error-page" class="flex h-full w-full items-center justify-center bg-[var(--background-base)]">
      <div class="flex w-2/3 max-w-[48rem] flex-col items-center gap-8">
        <div class="flex flex-col items-center gap-2 text-center">
          <h1 class="text-lg font-medium text-[var(--text-strong)]">Đã xảy ra lỗi</h1>
          <p class="text-sm text-[var(--text-weak)]">Đã có lỗi xảy ra khi tải ứng dụng.</p>
        </div>
        <div data-component="text-field" data-slot="error-details" class="w-full">
          <label class="sr-only" for="error-page-details">
            Chi tiết lỗi
          </label>
          <textarea
            id="error-page-details"
            data-slot="input"
            readOnly
            class="max-h-[24rem] w-full font-mono [scrollbar-width:none]"
            value={formatError(props.error)}
          />
        </div>
        <div class="flex">
          <button type="button" data-component="button" data-size="large" onClick={restart}>
            Khởi động lại
          </button>
        </div>
        <Show when={platform.version}>
          <p class="text-sm text-[var(--text-weak)]">Phiên bản: {platform.version}</p>
        </Show>
      </div>
    </div>
  )
}
