// What the user is told when a sign-in cannot go on. The sign-in screens speak Vietnamese with
// fixed texts, and so do these. The toasts load with the first notice: the login screen itself
// shows none.
import { failureMessage } from './format_error'
import type { ToastOptions } from './toast'

function pushToast(options: ToastOptions) {
  import('./toast').then(
    (toast) => {
      toast.mountToastRegion()
      toast.pushToast(options)
    },
    (error) => console.error('[Auth] A sign-in notice could not be shown:', options.title, error),
  )
}

/** No browser opened: the failure, and the address to open by hand, with a button that copies it. */
export function showBrowserNotOpened(url: string, reason: unknown) {
  // The host's reason names the address too; it is shown once, on a line of its own.
  const why = failureMessage(reason).replaceAll(url, '').replace(/\s+:/, ':')
  pushToast({
    variant: 'error',
    persistent: true,
    title: 'Không mở được trình duyệt',
    description: `${why}\nHãy mở địa chỉ sau trong trình duyệt để đăng nhập:\n${url}`,
    actions: [{ label: 'Sao chép địa chỉ', onClick: () => navigator.clipboard.writeText(url) }],
  })
}

/** A callback from an earlier press of "Đăng nhập" than the last one: its link no longer signs in. */
export function showStaleSignInLink() {
  pushToast({
    variant: 'error',
    title: 'Liên kết đăng nhập đã hết hạn',
    description:
      'Liên kết này thuộc về một lần bấm “Đăng nhập” trước đó. Hãy hoàn tất đăng nhập trong trang mở ra từ lần bấm gần nhất, hoặc bấm “Đăng nhập” lại.',
  })
}

/** Sign-in could not start for another reason. */
export function showSignInNotStarted(reason: unknown) {
  pushToast({ variant: 'error', title: 'Không bắt đầu được đăng nhập', description: failureMessage(reason) })
}
