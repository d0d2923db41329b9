// The reference for the Windows puzzle's start-up under Wine: a Win32
// program that does nothing but open one window. Once its first paint has
// reached the screen it writes "painted" to the file that TX_PLAYER_REPORT
// names (as the player reports its first frame), and it ends when the
// window is closed or Escape is pressed.
//
// Given a picture (empty_window.exe PICTURE), it first reads the picture's
// top row through WIC, with nothing kept: what the system's decoder alone
// costs in time and memory before the window opens.
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <vector>

namespace {

constexpr UINT_PTR kShownTimer = 1;

void report() {
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"TX_PLAYER_REPORT", path, MAX_PATH)) return;
  if (FILE* out = _wfopen(path, L"wb")) {
    std::fputs("painted 1\n", out);
    std::fclose(out);
  }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static bool shown = false;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      FillRect(ps.hdc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(window, &ps);
      // As the player does: a timer of no delay fires once this paint is through.
      if (!shown) SetTimer(window, kShownTimer, 0, nullptr);
      shown = true;
      return 0;
    }
    case WM_TIMER:
      KillTimer(window, kShownTimer);
      report();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The picture's top row as blue, green, red; false when WIC cannot read it.
bool readTopRow(const wchar_t* path) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT width = 0, height = 0;
  bool read = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
              SUCCEEDED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                           WICDecodeMetadataCacheOnDemand, &decoder)) &&
              SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
              SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
              SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr,
                                              0, WICBitmapPaletteTypeCustom));
  if (read) {
    const UINT stride = (width * 3 + 3) / 4 * 4;
    std::vector<BYTE> row(stride);
    const WICRect top{0, 0, static_cast<INT>(width), 1};
    read = SUCCEEDED(converter->CopyPixels(&top, stride, stride, row.data()));
  }
  for (IUnknown* object : {static_cast<IUnknown*>(converter), static_cast<IUnknown*>(frame),
                           static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(factory)})
    if (object) object->Release();
  return read;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  if (arguments && *arguments && !readTopRow(arguments)) return 2;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"EmptyWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"EmptyWindow", L"Empty Window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                1232, 976, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
